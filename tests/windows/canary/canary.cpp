// Exits with a code of its own, which only a Wine that really runs 32-bit programs passes on.
int main() { return 37; }
