// Stand-in for the protection program in demos and tests: it stays until
// it is ended, like the running service.
#include <unistd.h>

int main()
{
    for (;;) pause();
}
