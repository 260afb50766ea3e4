// main() of the program, kept alone in its own object so that only a program
// without a main of its own takes it from the library.
int AfxWinMain(int argc, char** argv);

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
