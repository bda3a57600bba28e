// Stand-in for the protection program's library, which the game installs
// beside reRare.exe: the launcher only checks that it is there and replaces
// it from launcher packages.
#ifdef _WIN32
#define PROTECTION_EXPORT __declspec(dllexport)
#else
#define PROTECTION_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PROTECTION_EXPORT int ProtectionLibraryVersion()
{
    return 1;
}
