// What the page reads from files: the atoms of an F01.F05 table (by the
// layout the program writes it in), the formula, the principal axes, the
// marker record that tells an F05, the conversion's messages, and the names
// of the files it offers.
import {
    ATOM_ROW, DATA_NOT_FOUND, LAST_LINE, MARKER, READ_ERROR, RECORD_TERMINATOR, RESULT_NAME, SEPARATOR, SOURCE_NAME,
    MOST_ATOMS, SYMBOLS, TABLE_HEADER, TABLE_HINT, TOO_MANY_ATOMS,
} from "layout";

// The program's own default names, messages and the line that tells a table.
export { DATA_NOT_FOUND, MOST_ATOMS, READ_ERROR, RESULT_NAME, SOURCE_NAME, TABLE_HINT, TOO_MANY_ATOMS };

export const symbolOf = (z) => SYMBOLS[z] ?? "X";

// A result is complete when its last line, the last option line, is there.
export const isComplete = (table) => table.endsWith(LAST_LINE + RECORD_TERMINATOR);

// The table's lines without their line ends; the rows are lines 1..n.
export const linesOf = (table) => table.split(RECORD_TERMINATOR).slice(0, -1);

// The atoms of a complete table: atomic number and x, y, z in angstrom; a
// field of asterisks (a value too wide for it) is NaN.
export function atomsOf(table) {
    const lines = linesOf(table);
    if (lines[0] !== TABLE_HEADER) {
        return [];
    }
    const atoms = [];
    for (const line of lines.slice(1)) {
        if (line === SEPARATOR) {
            break;
        }
        const [z, , x, y, w] = ATOM_ROW.map((f) => Number(line.slice(f.first, f.first + f.width).trim()));
        atoms.push({ z, xyz: [x, y, w] });
    }
    return atoms;
}

// Element counts in the Hill order: C, then H, then the others by symbol;
// without carbon every symbol by the alphabet.
export function formula(atoms) {
    const counts = new Map();
    for (const { z } of atoms) {
        const s = symbolOf(z);
        counts.set(s, (counts.get(s) ?? 0) + 1);
    }
    const symbols = [...counts.keys()].sort();
    const order = counts.has("C") ? ["C", ...(counts.has("H") ? ["H"] : []),
        ...symbols.filter((s) => s !== "C" && s !== "H")] : symbols;
    return order.map((s) => s + (counts.get(s) > 1 ? counts.get(s) : "")).join("");
}

// The eigenvectors of a symmetric 3 x 3 matrix by Jacobi rotations,
// as rows, largest eigenvalue first.
function eigenvectors(a) {
    const m = a.map((row) => row.slice());
    const v = [[1, 0, 0], [0, 1, 0], [0, 0, 1]];
    for (let sweep = 0; sweep < 50; ++sweep) {
        let off = 0;
        for (const [p, q] of [[0, 1], [0, 2], [1, 2]]) {
            off += m[p][q] * m[p][q];
            if (Math.abs(m[p][q]) < 1e-300) {
                continue;
            }
            const theta = (m[q][q] - m[p][p]) / (2 * m[p][q]);
            const t = Math.sign(theta || 1) / (Math.abs(theta) + Math.sqrt(theta * theta + 1));
            const c = 1 / Math.sqrt(t * t + 1);
            const s = t * c;
            for (let k = 0; k < 3; ++k) {
                const [mkp, mkq] = [m[k][p], m[k][q]];
                m[k][p] = c * mkp - s * mkq;
                m[k][q] = s * mkp + c * mkq;
            }
            for (let k = 0; k < 3; ++k) {
                const [mpk, mqk] = [m[p][k], m[q][k]];
                m[p][k] = c * mpk - s * mqk;
                m[q][k] = s * mpk + c * mqk;
            }
            for (let k = 0; k < 3; ++k) {
                const [vkp, vkq] = [v[k][p], v[k][q]];
                v[k][p] = c * vkp - s * vkq;
                v[k][q] = s * vkp + c * vkq;
            }
        }
        if (off < 1e-24) {
            break;
        }
    }
    return [0, 1, 2].sort((i, j) => m[j][j] - m[i][i]).map((i) => [v[0][i], v[1][i], v[2][i]]);
}

// The atoms in their principal frame: the centre at the origin, the
// largest spread along x, the next along y (a right-handed frame, so that
// no molecule is shown mirrored). Atoms that cannot be drawn stay NaN.
export function principalFrame(atoms) {
    const drawn = atoms.filter((a) => a.xyz.every(Number.isFinite));
    if (drawn.length === 0) {
        return atoms;
    }
    const centre = [0, 1, 2].map((k) => drawn.reduce((s, a) => s + a.xyz[k], 0) / drawn.length);
    const spread = [0, 1, 2].map((i) => [0, 1, 2].map((j) =>
        drawn.reduce((s, a) => s + (a.xyz[i] - centre[i]) * (a.xyz[j] - centre[j]), 0)));
    const [e1, e2] = eigenvectors(spread);
    const e3 = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]];
    const dot = (e, r) => e[0] * (r[0] - centre[0]) + e[1] * (r[1] - centre[1]) + e[2] * (r[2] - centre[2]);
    return atoms.map((a) => ({ ...a, xyz: [dot(e1, a.xyz), dot(e2, a.xyz), dot(e3, a.xyz)] }));
}

// Whether a record (its first bytes at least) is the marker record that
// starts an F05's coordinate block: what tells an F05 by its content.
export const isMarkerRecord = (bytes) => MARKER.every(({ column, letter }) =>
    bytes.length >= column && bytes[column - 1] === letter.charCodeAt(0));
export const MARKER_REACH = Math.max(...MARKER.map((m) => m.column));

// The names of the files the page offers: water.F05 gives water.F01.F05,
// water.xyz (or any file read as an XYZ) gives water.F05 and then
// water.F01.F05; any other name F01.F05.
export const isXyzName = (name) => /\.xyz$/i.test(name);
export const isOlderResult = (name) => name === RESULT_NAME || /\.F01\.F05$/i.test(name);
export const f05NameOf = (xyzName) => xyzName.replace(/\.[^.]*$/, "") + ".F05";
// The result's name for a source, read as an XYZ (made an F05 first) or not.
export function resultNameOf(sourceName, xyz = false) {
    const f05 = xyz ? f05NameOf(sourceName) : sourceName;
    const m = /^(.+)\.F05$/i.exec(f05);
    return m && !isOlderResult(f05) ? `${m[1]}.${RESULT_NAME}` : RESULT_NAME;
}
