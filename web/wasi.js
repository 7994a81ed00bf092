// Runs a WebAssembly program of the page as on a command line: its
// arguments, standard input as bytes, a directory in memory that holds the
// given files, and what it leaves: exit status, standard output and error,
// the directory's files. A trap (or any failure of the machine) is a result
// too, never an exception left to the caller.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from "@bjorn3/browser_wasi_shim";

const compiled = new Map(); // script element id -> Promise of its module, compiled once

function module(id) {
    if (!compiled.has(id)) {
        const text = atob(document.getElementById(id).textContent.trim());
        const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
        compiled.set(id, WebAssembly.compile(bytes));
    }
    return compiled.get(id);
}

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

// { status, out, err, files: Map of name -> bytes, trap: null or its text }
export async function run(id, args, { stdin = new Uint8Array(), files = [] } = {}) {
    const out = [];
    const err = [];
    const directory = new PreopenDirectory(".", files.map(([name, bytes]) => [name, new File(bytes)]));
    const fds = [
        new OpenFile(new File(stdin)),
        new ConsoleStdout((bytes) => out.push(bytes.slice())),
        new ConsoleStdout((bytes) => err.push(bytes.slice())),
        directory,
    ];
    const result = { status: null, out: null, err: null, files: new Map(), trap: null };
    try {
        const wasi = new WASI(args, [], fds, { debug: false });
        const instance = await WebAssembly.instantiate(await module(id), { wasi_snapshot_preview1: wasi.wasiImport });
        result.status = wasi.start(instance); // an exit is a status; anything else is thrown
    } catch (e) {
        result.trap = String(e?.message ?? e);
    }
    result.out = joined(out);
    result.err = joined(err);
    for (const [name, inode] of directory.dir.contents) {
        if (inode instanceof File) {
            result.files.set(name, inode.data.slice());
        }
    }
    return result;
}
