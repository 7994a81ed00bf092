// The page's own script: runs the WebAssembly build of crd2f01 on the chosen
// F05 with an in-memory directory, shows F01.F05 and its download, the
// messages when the run stops, and draws the molecule. Nothing leaves the
// machine: the program and every library are inside the page.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from "@bjorn3/browser_wasi_shim";

const RESULT = "F01.F05";
// The result file is complete when its last line, the last option line, is there.
const LAST_LINE = "    0     Sample Point ( <100000, =0 autoset )\r\n";
const ELEMENTS = ("H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se " +
    "Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm " +
    "Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr Rf " +
    "Db Sg Bh Hs Mt Ds Rg Cn Nh Fl Mc Lv Ts Og").split(" ");

let program = null; // the compiled module, made once
let download = null; // the object URL of the last result, released with it

function element(id) {
    return document.getElementById(id);
}

async function compiled() {
    if (program === null) {
        const text = atob(element("program").textContent.trim());
        const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
        program = await WebAssembly.compile(bytes);
    }
    return program;
}

// One run of the program on `source`, as on the command line in a
// directory that holds only F05.
async function convert(source) {
    const out = [];
    const err = [];
    const directory = new PreopenDirectory(".", [["F05", new File(source)]]);
    const fds = [
        new OpenFile(new File([])),
        new ConsoleStdout((bytes) => out.push(bytes.slice())),
        new ConsoleStdout((bytes) => err.push(bytes.slice())),
        directory,
    ];
    const wasi = new WASI(["crd2f01"], [], fds);
    const instance = await WebAssembly.instantiate(await compiled(), { wasi_snapshot_preview1: wasi.wasiImport });
    const status = wasi.start(instance);
    const result = directory.dir.contents.get(RESULT);
    const text = (chunks) => new TextDecoder("latin1").decode(concatenated(chunks));
    return { status, out: text(out), err: text(err), result: result ? result.data.slice() : null };
}

function concatenated(chunks) {
    const all = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) {
        all.set(c, at);
        at += c.length;
    }
    return all;
}

function statusInWords(status, complete) {
    if (status === 0) {
        return "Exit status 0: the conversion was complete.";
    }
    const written = complete ? "F01.F05 was written all the same." : "no F01.F05 was written.";
    return `Exit status ${status}: the run printed a message or a failure report; ${written}`;
}

// The atoms of an F01.F05 table: atomic number and x, y, z in angstrom, from
// its fixed columns; a field of asterisks has no value to draw.
function atoms(table) {
    const lines = table.split("\r\n");
    const rows = [];
    for (const line of lines.slice(1)) {
        if (line.startsWith("---")) {
            break;
        }
        const z = Number.parseInt(line.slice(2, 5), 10);
        const xyz = [line.slice(10, 20), line.slice(20, 30), line.slice(30, 40)].map(Number);
        if (xyz.every(Number.isFinite)) {
            rows.push({ z, xyz });
        }
    }
    return rows;
}

function draw(rows) {
    const viewer = element("viewer");
    viewer.replaceChildren();
    if (rows.length === 0) {
        return;
    }
    const xyz = [`${rows.length}`, "F01.F05"];
    for (const { z, xyz: [x, y, w] } of rows) {
        xyz.push(`${ELEMENTS[z - 1] ?? "X"} ${x} ${y} ${w}`);
    }
    const view = globalThis.$3Dmol.createViewer(viewer, { backgroundColor: "white" });
    view.addModel(xyz.join("\n"), "xyz");
    view.setStyle({}, { stick: { radius: 0.12 }, sphere: { scale: 0.28 } });
    view.zoomTo();
    view.render();
}

// Clears everything the last file showed, so that no old table stays on
// screen as if it were the new one.
function clear(name) {
    element("result").textContent = "";
    element("result").hidden = true;
    element("messages").textContent = "";
    element("messages").hidden = true;
    element("viewer").replaceChildren();
    const link = element("download");
    link.hidden = true;
    link.removeAttribute("href");
    if (download !== null) {
        URL.revokeObjectURL(download);
        download = null;
    }
    element("source").textContent = name;
    element("status").textContent = "Converting…";
}

async function show(file) {
    clear(file.name);
    const started = performance.now();
    const source = new Uint8Array(await file.arrayBuffer());
    const run = await convert(source);
    const table = run.result ? new TextDecoder("latin1").decode(run.result) : "";
    const complete = table.endsWith(LAST_LINE);
    if (complete) {
        element("result").textContent = table;
        element("result").hidden = false;
        download = URL.createObjectURL(new Blob([run.result], { type: "application/octet-stream" }));
        const link = element("download");
        link.href = download;
        link.hidden = false;
    }
    if (run.out !== "" || run.err !== "" || !complete) {
        element("messages").textContent = run.out.replaceAll("\r\n", "\n") + run.err;
        element("messages").hidden = false;
    }
    element("status").textContent = statusInWords(run.status, complete);
    if (complete) {
        draw(atoms(table));
    }
    document.body.dataset.convertedMs = String(Math.round(performance.now() - started));
    document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
}

element("file").addEventListener("change", (event) => {
    const [file] = event.target.files;
    event.target.value = ""; // choosing the same file again converts it again
    if (file) {
        show(file);
    }
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
    event.preventDefault();
    const [file] = event.dataTransfer.files;
    if (file) {
        show(file);
    }
});
