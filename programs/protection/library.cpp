// Stand-in for the protection program's library, which the game installs
// beside reRare.exe: the launcher only checks that it is there and replaces
// it from launcher packages.
extern "C" __attribute__((visibility("default"))) int ProtectionLibraryVersion()
{
    return 1;
}
