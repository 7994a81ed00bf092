// What the page takes, and why: a file is refused before it is read whole
// when a conversion could not use it.
import { MOST_ATOMS } from "layout";

const MiB = 1 << 20;
export const LIMITS = {
    // Any source: the programs read it from the chosen file a piece at a
    // time, but the page's memory holds a run's output.
    source: 256 * MiB,
    // A file asked whether it is an XYZ, which xyz2f05 holds whole: one of
    // 999 atoms, the most a table holds, is well under 1 MiB even with
    // long comments. (The F05 it makes is bounded by its own limits.)
    xyz: 64 * MiB,
};

export const inMiB = (bytes) => `${bytes / MiB} MiB`;

// The limits in words, for the page and its refusals.
export const LIMITS_IN_WORDS = `The page reads files of up to ${inMiB(LIMITS.source)}, and a .xyz file of up to ` +
    `${inMiB(LIMITS.xyz)} (an XYZ of ${MOST_ATOMS} atoms, the most a table holds, is far smaller).`;
