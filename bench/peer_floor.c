/* The floor of the side-by-side benchmark: the least a full-screen program
 * does. It puts the terminal in raw mode, paints 2 KiB, echoes one byte for
 * each typed key and leaves at once on ESC, restoring the terminal. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
    struct termios saved, raw;
    if (tcgetattr(0, &saved) != 0) return 2;
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);

    static char screen[2048];
    memset(screen, 'x', sizeof screen);
    static const char home[] = "\033[H\033[2J";
    memcpy(screen, home, sizeof home - 1);
    write(1, screen, sizeof screen);

    unsigned char c;
    while (read(0, &c, 1) == 1 && c != 0x1b) write(1, &c, 1);

    tcsetattr(0, TCSANOW, &saved);
    return 0;
}
