// Placeholder entry point until the program's start-up lands.
#include <iostream>

int main() {
    std::cout << "tessaly\n";
    return 0;
}
