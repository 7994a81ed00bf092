/* A C program of someone else's on libcrd2f01.so.0, built as README says
 * and run by tests/library/c_fortran_test.sh; tests/library/convert.f90 is
 * the same program in Fortran, and prints the same.
 *   convert F05 RESULT   converts the file F05 as crd2f01 does: the result's
 *                        bytes into RESULT, the console on standard output,
 *                        the diagnostics on standard error, the exit status
 *                        the run's
 *   convert              writes a molecule as an F05, converts it, reads the
 *                        table back, and has a molecule refused, printing
 *                        each step
 * A call that fails (ENOMEM) ends it with status 3 after saying so; its
 * own reading and writing of files fail with status 4. */
#include <crd2f01/crd2f01.h>

#include <stdio.h>
#include <stdlib.h>

static char *contents(const char *name, size_t *size)
{
    FILE *file = fopen(name, "rb");
    char *bytes = NULL;
    size_t held = 0;
    size_t got = 0;
    if (file == NULL) {
        perror(name);
        exit(4);
    }
    do {
        char *more = realloc(bytes, held + 4096);
        if (more == NULL) {
            perror(name);
            exit(4);
        }
        bytes = more;
        got = fread(bytes + held, 1, 4096, file);
        held += got;
    } while (got > 0);
    fclose(file);
    *size = held;
    return bytes;
}

static void check(int failed, const char *call)
{
    if (failed != 0) {
        printf("%s: failed: %d\n", call, failed);
        exit(3);
    }
}

static int convert_file(const char *source, const char *result)
{
    size_t size = 0;
    char *f05 = contents(source, &size);
    crd2f01_conversion run;
    FILE *file = NULL;
    int status = 0;
    check(crd2f01_convert(f05, size, &run), "crd2f01_convert");
    file = fopen(result, "wb");
    if (file == NULL || fwrite(run.result, 1, run.result_size, file) != run.result_size || fclose(file) != 0) {
        perror(result);
        exit(4);
    }
    fwrite(run.console, 1, run.console_size, stdout);
    fwrite(run.diagnostics, 1, run.diagnostics_size, stderr);
    status = run.status;
    crd2f01_conversion_free(&run);
    free(f05);
    return status;
}

static int molecules(void)
{
    const int numbers[] = {8, 1, 1};
    const double positions[] = {0.0, 0.0, 0.11926, 0.0, 0.76324, -0.47705, 0.0, -0.76324, -0.47705};
    const int too_big[] = {8, 1000, 1};
    crd2f01_f05_options options = {{"water", NULL, NULL, NULL}, 1};
    crd2f01_written f05;
    crd2f01_conversion run;
    crd2f01_molecule table;
    size_t k = 0;

    printf("version %s\n", crd2f01_version());
    check(crd2f01_write_f05(3, numbers, positions, NULL, &options, &f05), "crd2f01_write_f05");
    printf("F05 of %zu bytes, error %s\n", f05.size, f05.error == NULL ? "none" : f05.error);
    check(crd2f01_read_f05(f05.bytes, f05.size, &table), "crd2f01_read_f05");
    printf("F05 of %zu atoms, the last %d at z %.5f\n", table.count, table.numbers[2], table.positions[8]);
    crd2f01_molecule_free(&table);
    check(crd2f01_convert(f05.bytes, f05.size, &run), "crd2f01_convert");
    printf("status %d, console of %zu bytes, table of %zu bytes\n", run.status, run.console_size,
           run.result_size);
    check(crd2f01_read_table(run.result, run.result_size, &table), "crd2f01_read_table");
    for (k = 0; k < table.count; ++k) {
        printf("%d %d%9.5f%9.5f%9.5f\n", table.numbers[k], table.neq[k], table.positions[3 * k],
               table.positions[3 * k + 1], table.positions[3 * k + 2]);
    }
    crd2f01_molecule_free(&table);
    crd2f01_conversion_free(&run);
    crd2f01_written_free(&f05);

    check(crd2f01_write_f05(3, too_big, positions, NULL, NULL, &f05), "crd2f01_write_f05");
    printf("refused: %s (%zu bytes)\n", f05.error == NULL ? "not" : f05.error, f05.size);
    crd2f01_written_free(&f05);
    check(crd2f01_read_table("not a table\n", 12, &table), "crd2f01_read_table");
    printf("refused: %s (%zu atoms)\n", table.error == NULL ? "not" : table.error, table.count);
    crd2f01_molecule_free(&table);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3) {
        return convert_file(argv[1], argv[2]);
    }
    return molecules();
}
