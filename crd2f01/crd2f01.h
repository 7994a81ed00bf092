/* crd2f01 from C (C99, and C++ alike): the whole conversion of an F05 held
 * in memory, and F05 and F01.F05 written and read as molecules, from the
 * shared library libcrd2f01.so.0. The same calls as crd2f01/crd2f01.hpp's,
 * with plain types: what they give is allocated, and each kind has its
 * _free function.
 *
 *     crd2f01_conversion run;
 *     if (crd2f01_convert(f05, f05_size, &run) == 0 && run.status == 0) {
 *         fwrite(run.result, 1, run.result_size, file);
 *     }
 *     crd2f01_conversion_free(&run);
 *
 * Every call is safe from several threads at once, touches no file,
 * environment variable or signal of the process, and returns 0, or ENOMEM
 * when memory runs out (EINVAL for a null pointer where data is needed);
 * what it fills is then all null pointers and zeros, safe to free. The
 * texts it gives (result, console, diagnostics, bytes, error) hold their
 * size in bytes and end with a NUL besides, which is not counted. */
#ifndef CRD2F01_CRD2F01_H
#define CRD2F01_CRD2F01_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the program gives for an F05: the run itself, on files in memory. */
typedef struct crd2f01_conversion {
    char *result;      size_t result_size;      /* the bytes F01.F05 holds afterwards; none when none was written */
    char *console;     size_t console_size;     /* what standard output shows (messages, failure reports; CR LF) */
    char *diagnostics; size_t diagnostics_size; /* the lines standard error shows, each ending with a line feed */
    int status;                                 /* the exit status: 0 only when the console stayed empty */
} crd2f01_conversion;

/* Runs the very conversion `crd2f01` makes of a file F05 holding the
 * `size` bytes at `f05` into a new F01.F05, byte for byte. A conversion
 * that stops is no error here, but its status and console. */
int crd2f01_convert(const char *f05, size_t size, crd2f01_conversion *out);
void crd2f01_conversion_free(crd2f01_conversion *conversion);

/* The version of the library, as `crd2f01 --version` shows it ("0.6.0"). */
const char *crd2f01_version(void);

/* A molecule as F05 and F01.F05 hold it: `count` atoms, their atomic
 * numbers, positions (x, y, z in angstrom, atom after atom: 3 * count
 * doubles) and NEQ; or, when it cannot be read, `error` in the words the
 * programs use, and no atoms. */
typedef struct crd2f01_molecule {
    size_t count;
    int *numbers;
    double *positions;
    int *neq;
    char *error; /* null when read */
} crd2f01_molecule;

/* The atoms of an F01.F05 table. */
int crd2f01_read_table(const char *f01, size_t size, crd2f01_molecule *out);
/* The atoms of an F05 as crd2f01 converts them (each coordinate the value
 * of the text it writes). */
int crd2f01_read_f05(const char *f05, size_t size, crd2f01_molecule *out);
void crd2f01_molecule_free(crd2f01_molecule *molecule);

/* An F05's bytes, or why there are none. */
typedef struct crd2f01_written {
    char *bytes; size_t size;
    char *error; /* null when written; else xyz2f05's words, and no bytes */
} crd2f01_written;

/* How an F05 is written: its four header records (a null pointer is a
 * blank record) and CR LF line ends instead of LF when crlf is not 0. */
typedef struct crd2f01_f05_options {
    const char *header[4];
    int crlf;
} crd2f01_f05_options;

/* The F05 whose conversion gives back each coordinate at five decimals, as
 * xyz2f05 writes it, of `count` atoms: `numbers` and `positions` (3 * count
 * doubles, angstrom) and `neq` (a null pointer: 1, 2, 3, ...); `options`
 * may be a null pointer (blank headers, LF). Refused in `error` (nothing
 * written) when a value does not fit its columns, or there are no atoms or
 * more than 999. */
int crd2f01_write_f05(size_t count, const int *numbers, const double *positions, const int *neq,
                      const crd2f01_f05_options *options, crd2f01_written *out);
void crd2f01_written_free(crd2f01_written *written);

#ifdef __cplusplus
}
#endif

#endif
