/* The filter's name through its C entry point, from an embedding project. */
#include <stdio.h>

#include <scodl/filter.h>

int main(void) {
    char name[128];
    if (FILTERINFORMATION(0, name) != 1) return 1;
    return puts(name) >= 0 ? 0 : 1;
}
