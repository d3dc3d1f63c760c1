#include <cstdio>

int main() { std::puts("holvane cli 0.1.6"); }
