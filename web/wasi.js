// Runs a WebAssembly program of the page as on a command line, inside the
// page's Worker: its arguments, standard input as bytes, a directory in
// memory that holds the given files, and what it leaves: exit status,
// standard output and error, the directory's files. A trap (or any failure
// of the machine) is a result too, never an exception left to the caller.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from "@bjorn3/browser_wasi_shim";

export function joined(chunks) {
    const all = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) {
        all.set(c, at);
        at += c.length;
    }
    return all;
}

export const latin1 = (bytes) => new TextDecoder("latin1").decode(bytes);

// The bytes of a Blob (a chosen file) read a piece at a time as they are
// asked for, so that a program reads no more of a large file than it
// needs and the file is never held whole. Synchronous reads exist in
// Workers alone.
const PIECE = 1 << 20;
export class BlobBytes {
    constructor(blob) {
        this.blob = blob;
        this.byteLength = blob.size;
        this.reader = new FileReaderSync();
        this.piece = null;
        this.pieceAt = -1;
    }

    at(offset) {
        const first = offset - (offset % PIECE);
        if (first !== this.pieceAt) {
            this.piece = new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(first, first + PIECE)));
            this.pieceAt = first;
        }
        return this.piece.subarray(offset - first);
    }

    // What a Uint8Array's slice gives: a copy of [begin, end).
    slice(begin = 0, end = this.byteLength) {
        const [from, to] = [Math.max(0, Math.min(begin, this.byteLength)), Math.max(0, Math.min(end, this.byteLength))];
        const out = new Uint8Array(Math.max(0, to - from));
        for (let done = 0; done < out.length;) {
            const piece = this.at(from + done).subarray(0, out.length - done);
            out.set(piece, done);
            done += piece.length;
        }
        return out;
    }
}

// A chosen file as a read-only file of the directory.
class ChosenFile extends File {
    constructor(blob) {
        super(new Uint8Array(), { readonly: true });
        this.data = new BlobBytes(blob);
    }
}

// `files` are [name, bytes or Blob]; a Blob is read as the program reads it.
// { status, out, err, files: Map of name -> bytes, trap: null or its text }
export async function run(module, args, { stdin = new Uint8Array(), files = [] } = {}) {
    const out = [];
    const err = [];
    const directory = new PreopenDirectory(".", files.map(([name, bytes]) =>
        [name, bytes instanceof Blob ? new ChosenFile(bytes) : new File(bytes)]));
    const fds = [
        new OpenFile(new File(stdin)),
        new ConsoleStdout((bytes) => out.push(bytes.slice())),
        new ConsoleStdout((bytes) => err.push(bytes.slice())),
        directory,
    ];
    const result = { status: null, out: null, err: null, files: new Map(), trap: null };
    try {
        const wasi = new WASI(args, [], fds, { debug: false });
        const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
        result.status = wasi.start(instance); // an exit is a status; anything else is thrown
    } catch (e) {
        result.trap = String(e?.message ?? e);
    }
    result.out = joined(out);
    result.err = joined(err);
    for (const [name, inode] of directory.dir.contents) {
        if (inode instanceof File && !(inode instanceof ChosenFile)) {
            result.files.set(name, inode.data.slice());
        }
    }
    return result;
}
