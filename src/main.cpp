#include <cstdio>

int main() {
    std::puts("halvane");
    return 0;
}
