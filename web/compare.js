// A result compared with an older one, line by line. Its columns are
// fixed, so a differing line is shown column against column. The older
// file may be anything a user chooses: it is read a piece at a time and
// of its lines no more than SHOWN characters are ever kept, so the cost is
// the lines shown, whatever their length.

export const SHOWN = 80; // characters of a line shown

// The lines of `bytes` (anything with byteLength and at(offset), which
// gives the bytes from offset on) one at a time: { head, length, end } with
// the line's first `keep` bytes, its whole length (without its line end)
// and the line end, "\r\n", "\n" or "" at the end of the file. A line
// after the last line end is there, empty, as a split would give it.
export class Lines {
    constructor(bytes) {
        this.bytes = bytes;
        this.at = 0;
        this.done = false;
    }

    next(keep) {
        if (this.done) {
            return null;
        }
        const head = [];
        let length = 0;
        let last = -1;
        for (;;) {
            if (this.at >= this.bytes.byteLength) {
                this.done = true;
                return { head: Uint8Array.from(head), length, end: "" };
            }
            const piece = this.bytes.at(this.at);
            const newline = piece.indexOf(10);
            const part = newline < 0 ? piece : piece.subarray(0, newline);
            for (let k = 0; k < part.length && head.length <= keep; ++k) {
                head.push(part[k]);
            }
            if (part.length > 0) {
                last = part[part.length - 1];
            }
            length += part.length;
            this.at += part.length;
            if (newline >= 0) {
                this.at += 1;
                const crlf = last === 13;
                if (crlf) {
                    length -= 1;
                    if (head.length > length) {
                        head.length = length;
                    }
                }
                head.length = Math.min(head.length, keep);
                return { head: Uint8Array.from(head), length, end: crlf ? "\r\n" : "\n" };
            }
        }
    }
}

// Bytes in memory with the at(offset) of a BlobBytes.
export const inMemory = (bytes) => ({ byteLength: bytes.length, at: (offset) => bytes.subarray(offset) });

const text = (bytes) => new TextDecoder("latin1").decode(bytes);

// { identical: true }; or, when every line is the same and only the line
// ends are not, { lineEnds: true }; or the first line that differs,
// { line (from 1), ours, theirs }, each { text, length } with at most
// SHOWN characters of the line and its whole length, null for a line
// that one file lacks.
export function compare(ours, theirs) {
    const a = new Lines(ours);
    const b = new Lines(theirs);
    let endsDiffer = false;
    for (let line = 1; ; ++line) {
        const x = a.next(Infinity); // a line of ours is short: kept whole
        const y = b.next(Math.max(SHOWN, x?.length ?? 0));
        if (x === null && y === null) {
            return endsDiffer ? { lineEnds: true } : { identical: true };
        }
        const same = x !== null && y !== null && x.length === y.length &&
            x.head.length === x.length && x.head.every((c, k) => c === y.head[k]);
        if (!same) {
            const shown = (l) => l === null ? null : { text: text(l.head.subarray(0, SHOWN)), length: l.length };
            return { line, ours: shown(x), theirs: shown(y) };
        }
        endsDiffer ||= x.end !== y.end;
    }
}

// The line split into runs of columns that are the same in the other line
// and that differ: [{ text, differs }].
export function runs(line, other) {
    const parts = [];
    let from = 0;
    for (let c = 1; c <= line.length; ++c) {
        const differs = (k) => other === null || line[k] !== other[k];
        if (c === line.length || differs(c) !== differs(from)) {
            parts.push({ text: line.slice(from, c), differs: differs(from) });
            from = c;
        }
    }
    return parts;
}
