// A result compared with an older one, line by line. Its columns are
// fixed, so a differing line is shown column against column.

// { identical: true }; or { identical: false, line (from 1), ours, theirs }
// with a line that one file lacks null there; or, when every line is the
// same and only the line ends are not, { identical: false, lineEnds: true }.
export function compare(ours, theirs) {
    if (ours === theirs) {
        return { identical: true };
    }
    const a = ours.split(/\r?\n/);
    const b = theirs.split(/\r?\n/);
    for (let k = 0; k < Math.max(a.length, b.length); ++k) {
        const [x, y] = [a[k] ?? null, b[k] ?? null];
        if (x !== y) {
            return { identical: false, line: k + 1, ours: x, theirs: y };
        }
    }
    return { identical: false, lineEnds: true };
}

// The line split into runs of columns that are the same in the other line
// and that differ: [{ text, differs }].
export function runs(line, other) {
    const parts = [];
    for (let c = 0; c < line.length; ++c) {
        const differs = other === null || line[c] !== other[c];
        if (parts.length > 0 && parts.at(-1).differs === differs) {
            parts.at(-1).text += line[c];
        } else {
            parts.push({ text: line[c], differs });
        }
    }
    return parts;
}
