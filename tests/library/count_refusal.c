/* A count of atoms that no F05 holds is refused in the writer's words
 * before the arrays are read: here they hold one atom while the count says
 * a million, which a copy first would read far past (the sanitizer build
 * stops at it). */
#include <crd2f01/crd2f01.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    const int numbers[] = {6};
    const double positions[] = {0.0, 0.0, 0.0};
    const char *words = "too many atoms: 1000000, and an F05 holds at most 999";
    crd2f01_written f05;
    int ok = 0;
    if (crd2f01_write_f05(1000000, numbers, positions, NULL, NULL, &f05) != 0) {
        puts("crd2f01_write_f05 did not return 0");
        return 1;
    }
    ok = f05.bytes == NULL && f05.error != NULL && strcmp(f05.error, words) == 0;
    if (!ok) {
        printf("said: %s\n", f05.error == NULL ? "(nothing)" : f05.error);
    }
    crd2f01_written_free(&f05);
    return ok ? 0 : 1;
}
