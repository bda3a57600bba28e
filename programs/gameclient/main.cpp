// Stand-in for the game client in demos and tests: it stays until it is
// ended, like a running game.
#include <unistd.h>

int main()
{
    for (;;) pause();
}
