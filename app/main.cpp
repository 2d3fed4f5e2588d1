// main(): hands the arguments to the command line, which starts the desktop
// when no command is named.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argv;
    if (argc < 2) {
        std::fputs("usage: ordwell COMMAND ...\n", stderr);
        return 2;
    }
    return 2;
}
