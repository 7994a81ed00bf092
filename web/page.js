// The page's own script: each chosen or dropped file is an entry of the
// list, converted in a Worker of its own by the WebAssembly build of
// crd2f01 in a directory in memory (an XYZ made an F05 first by xyz2f05),
// with its own status, advice, the programs' own words, table, downloads
// and comparison; the one viewer draws the entry chosen, by default the
// newest whose run found atoms, after its table is on the screen. Nothing
// leaves the machine: the programs, the examples and every library are
// inside the page.
import { runs, SHOWN } from "./compare.js";
import { LIMITS_IN_WORDS } from "./limits.js";
import {
    atomsOf, DATA_NOT_FOUND, f05NameOf, formula, isComplete, isOlderResult, linesOf, MOST_ATOMS, principalFrame,
    READ_ERROR, RESULT_NAME, resultNameOf, symbolOf, TOO_MANY_ATOMS,
} from "./table.js";
import { MoleculeView } from "./view.js";

const $ = (id) => document.getElementById(id);
// The newest entry's parts keep the ids the page has always had.
const NEWEST_IDS = { name: "source", status: "status", download: "download", messages: "messages", result: "result" };

const entries = [];
let shown = null; // the entry the viewer draws
let runs_ended = 0;
let drawing = 0; // the frame asked for to draw the entry chosen, 0 when none
const view = new MoleculeView($("viewer"), (k) => pickRow(shown, k, true), (busy) => {
    if (drawing === 0) {
        document.body.dataset.viewer = busy ? "drawing" : "ready";
    }
});
document.body.dataset.viewer = "ready";
// The viewer is made once the page has nothing else to do, so that the
// first table does not wait for it (the first choice makes it, if it
// comes sooner).
(globalThis.requestIdleCallback ?? ((then) => setTimeout(then, 100)))(() => view.prepare());

$("limits").textContent = LIMITS_IN_WORDS;
// A finger turns and zooms the picture; keys are no use to it.
if (matchMedia("(pointer: coarse)").matches) {
    $("how").textContent = "Drag to turn it, pinch to zoom; tap an atom to find its row.";
}

const compiled = new Map(); // script element id -> Promise of its module, compiled once

function module(id) {
    if (!compiled.has(id)) {
        const text = atob($(id).textContent.trim());
        const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
        compiled.set(id, WebAssembly.compile(bytes));
    }
    return compiled.get(id);
}

let workerUrl = null;
const live = new Set(); // the Workers of the runs not yet ended
function counted() {
    document.body.dataset.running = String(live.size);
}

// One run in a Worker of its own: its answer, or null when the entry was
// removed first (its Worker then ended with it).
async function inWorker(entry, message) {
    const [program, writer] = await Promise.all([module("program"), module("writer")]);
    if (entry.removed) {
        return null;
    }
    workerUrl ??= URL.createObjectURL(new Blob([$("worker").textContent], { type: "text/javascript" }));
    const worker = new Worker(workerUrl);
    live.add(worker);
    counted();
    const answer = await new Promise((done) => {
        worker.onmessage = (event) => done(event.data);
        worker.onerror = (event) => {
            event.preventDefault();
            done({ error: event.message || "the Worker failed" });
        };
        entry.stop = () => done(null);
        worker.postMessage({ program, writer, ...message });
    });
    worker.terminate();
    live.delete(worker);
    counted();
    entry.stop = null;
    return answer;
}

function make(tag, className, text) {
    const e = document.createElement(tag);
    if (className) {
        e.className = className;
    }
    if (text !== undefined) {
        e.textContent = text;
    }
    return e;
}

function part(entry, name) {
    return entry.element.querySelector(`.${name}`);
}

function newEntry(name) {
    const element = make("li", "entry");
    element.dataset.source = name;
    element.dataset.state = "running";
    const head = make("div", "head");
    const show = make("button", "show", "Show");
    show.type = "button";
    show.disabled = true; // until the run has found atoms
    show.setAttribute("aria-label", `Show ${name} in the viewer`);
    const remove = make("button", "remove", "Remove");
    remove.type = "button";
    remove.setAttribute("aria-label", `Remove ${name}`);
    const status = make("span", "status", "Converting…");
    status.setAttribute("role", "status");
    head.append(make("span", "name", name), status, show, remove);
    // What to do, then the programs' own words: how the run ended and what
    // it printed.
    const hint = make("p", "hint");
    hint.hidden = true;
    const exit = make("p", "exit");
    exit.hidden = true;
    const messages = make("pre", "messages");
    messages.hidden = true;
    const result = make("pre", "result");
    result.hidden = true;
    result.tabIndex = 0;
    result.setAttribute("aria-label", `F01.F05 of ${name}`);
    element.append(head, hint, make("div", "links"), exit, messages, result);
    const entry = { element, name, atoms: [], urls: [], described: "", picked: -1, stop: null, removed: false };
    show.addEventListener("click", () => {
        choose(entry);
        $("picture").scrollIntoView({ block: "nearest" });
    });
    remove.addEventListener("click", () => removeEntry(entry));
    result.addEventListener("click", (event) => {
        const row = event.target.closest(".row");
        if (row) {
            pickRow(entry, Number(row.dataset.atom), false);
        }
    });
    entries.push(entry);
    $("entries").prepend(element);
    giveNewestIds();
    return entry;
}

// The ids go to the newest entry's parts, and to no other's.
function giveNewestIds() {
    for (const [key, id] of Object.entries(NEWEST_IDS)) {
        $(id)?.removeAttribute("id");
        if (entries.length > 0) {
            part(entries.at(-1), key)?.setAttribute("id", id);
        }
    }
}

function removeEntry(entry) {
    entry.removed = true;
    entry.stop?.();
    for (const url of entry.urls) {
        URL.revokeObjectURL(url);
    }
    entry.element.remove();
    entries.splice(entries.indexOf(entry), 1);
    giveNewestIds();
    if (shown === entry) {
        choose(newestWithAtoms());
    }
}

// The newest entry whose run found atoms, or null.
const newestWithAtoms = () => [...entries].reverse().find((e) => e.atoms.length > 0) ?? null;

// The viewer draws `entry` (null: none), once the browser has put on the
// screen what changed before: the viewer's own work for many atoms takes
// a while, and the table must not wait for it. Each choice puts the
// drawing off again, so choices in a row are drawn once, the last of
// them. The body's data-viewer is "waiting" until then, "drawing" while
// a picture is being drawn (one the keys, the mouse or a pick ask for
// too), "ready" once it is on the screen.
function choose(entry) {
    shown?.element.classList.remove("shown");
    shown = entry;
    entry?.element.classList.add("shown");
    cancelAnimationFrame(drawing);
    view.stop();
    document.body.dataset.viewer = "waiting";
    // The words come with the table. A hidden picture holds no molecule:
    // shown now, it is measured and drawn empty by the viewer as it comes
    // into view and takes its size, before the molecule is drawn.
    const atoms = entry?.atoms ?? [];
    $("formula").textContent = atoms.length > 0 ? `${entry.formula} (${entry.name})` : "";
    $("undrawn").replaceChildren(...atoms.flatMap((a, k) => a.xyz.every(Number.isFinite) ? []
        : [make("li", "", `atom ${k + 1} (${symbolOf(a.z)}) is not drawn: its coordinates do not fit the table`)]));
    if (atoms.length > 0) {
        $("picture").hidden = false;
        view.prepare();
    }
    // A frame's callbacks run before it is painted: drawing in the next
    // frame's leaves this one to what changed.
    drawing = requestAnimationFrame(() => {
        drawing = requestAnimationFrame(draw);
    });
}

function draw() {
    drawing = 0;
    const entry = shown;
    const atoms = entry?.atoms ?? [];
    $("picture").hidden = atoms.length === 0;
    view.show(atoms, atoms.length > 0 ? entry.described : "No molecule", entry?.picked ?? -1);
    document.body.dataset.viewer = view.busy ? "drawing" : "ready";
}

// Atom k lit in the table and the picture; from the picture, its row is
// scrolled into view.
function pickRow(entry, k, fromPicture) {
    if (!entry) {
        return;
    }
    entry.picked = k;
    const result = part(entry, "result");
    result.querySelector(".picked")?.classList.remove("picked");
    const row = result.querySelector(`.row[data-atom="${k}"]`);
    row?.classList.add("picked");
    if (fromPicture) {
        row?.scrollIntoView({ block: "nearest" });
    }
    if (shown !== entry) {
        choose(entry);
    } else if (drawing === 0) {
        view.pick(k);
    }
}

function link(entry, className, text, bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    entry.urls.push(url);
    const a = make("a", className, text);
    a.href = url;
    a.download = name;
    part(entry, "links").append(a);
    giveNewestIds();
}

function statusInWords(status, complete) {
    if (status === 0) {
        return "crd2f01's exit status 0: the conversion was complete.";
    }
    const written = complete ? "F01.F05 was written all the same." : "no F01.F05 was written.";
    return `crd2f01's exit status ${status}: the run printed a message or a failure report; ${written}`;
}

// The entry's end: `said` is { status: what happened, hint: what to do,
// exit: the programs' own words of how the run ended }, the hint and exit
// when there are any.
function end(entry, state, said) {
    part(entry, "status").textContent = said.status;
    for (const name of ["hint", "exit"]) {
        part(entry, name).textContent = said[name] ?? "";
        part(entry, name).hidden = !said[name];
    }
    entry.element.dataset.state = state;
    document.body.dataset.runs = String(++runs_ended);
}

const PAGE_FAULT = "This is a fault of the page, not of your file: please report it, with the file.";
const READS = "The page reads an F05 (records with a coordinate block in bohr), an XYZ (element x y z lines " +
    "in angstrom), or an older F01.F05 chosen together with its F05 to compare.";

// What happened to a run that made no table, in a chemist's words: by
// what the file is when it has no marker record (the worker's kind: ""
// or "table"), else by the message crd2f01 printed.
function noTable(out, kind) {
    if (kind === "table") {
        return { status: "This is an F01.F05 table, a result, not an F05 to convert.",
            hint: "To compare it with a new result, choose it together with its F05 (water.F01.F05 with water.F05)." };
    }
    if (kind === "") {
        return { status: "No coordinates found: this is neither an F05, an XYZ nor an F01.F05.",
            hint: `${READS} Convert a file of another kind first (a PDB or an SDF with Open Babel: ` +
                "obabel water.pdb -O water.xyz) and choose what that makes." };
    }
    if (out.includes(TOO_MANY_ATOMS)) {
        return { status: `More than ${MOST_ATOMS} atoms: a table holds at most ${MOST_ATOMS}, so none was made.`,
            hint: `Split the molecule into files of at most ${MOST_ATOMS} atoms each.` };
    }
    if (out.includes(READ_ERROR)) {
        return { status: "A coordinate is not a number: no table was made.",
            hint: "The program's line below that starts with \"crd2f01: F05:\" names the record and its columns: " +
                "correct that number and choose the file again." };
    }
    if (out.includes(DATA_NOT_FOUND)) {
        return { status: "No complete coordinate block found: no table was made.",
            hint: "The program's lines below say where the block ended; check that every atom's record is " +
                "there, up to the closing record whose NEQ is 0." };
    }
    return { status: "The file could not be read to its end: no table was made.",
        hint: "The program's report below says why; choose the file again when that is put right." };
}

function showMessages(entry, text) {
    if (text !== "") {
        part(entry, "messages").textContent = text;
        part(entry, "messages").hidden = false;
    }
}

function showTable(entry, table) {
    const result = part(entry, "result");
    const lines = linesOf(table);
    result.replaceChildren(...lines.flatMap((line, k) => {
        if (k === 0 || k > entry.atoms.length) {
            return [line, "\n"];
        }
        const row = make("span", "row", line);
        row.dataset.atom = String(k - 1);
        return [row, "\n"];
    }));
    result.hidden = false;
}

const thousands = (n) => n.toLocaleString("en-US");

// A line as shown: at most SHOWN characters, the differing columns marked.
function shownLine(pre, line, other) {
    if (line === null) {
        pre.append(make("em", "", "(no such line)"));
    } else {
        for (const { text, differs } of runs(line.text, other?.text ?? null)) {
            pre.append(differs ? make("mark", "", text) : text);
        }
        if (line.length > line.text.length) {
            pre.append(make("em", "", "…"));
        }
    }
    pre.append("\n");
}

function showComparison(entry, older, found) {
    const box = make("div", "comparison");
    const intro = (text) => box.append(make("p", "", text));
    if (found === null) {
        intro(`no result to compare with the older ${older.name}: this run wrote none.`);
    } else if (found.identical) {
        intro(`identical to the older ${older.name}.`);
    } else if (found.lineEnds) {
        intro(`the same lines as the older ${older.name}, with other line ends.`);
    } else {
        const { line, ours, theirs } = found;
        intro(`line ${line} differs: this run's line, then the older ${older.name}'s, the differing columns marked.`);
        if (Math.max(ours?.length ?? 0, theirs?.length ?? 0) > SHOWN) {
            const long = (l) => (l === null ? "not there" : `${thousands(l.length)} characters long`);
            intro(`Line ${line} of the older file is ${long(theirs)}; the new one is ${ours === null ? "not there"
                : thousands(ours.length)}. The first ${SHOWN} characters of each are shown.`);
        }
        const pre = make("pre");
        shownLine(pre, ours, theirs);
        shownLine(pre, theirs, ours);
        box.append(pre);
    }
    entry.element.append(box);
}

async function convert(entry, file, older) {
    const answer = await inWorker(entry, { source: file, name: file.name, older: older?.file ?? null });
    if (answer === null) {
        return; // removed while it ran
    }
    if (answer.error !== undefined) {
        return end(entry, "failed", { status: "The conversion stopped unexpectedly: no table was made.",
            hint: PAGE_FAULT, exit: `The page's Worker ended: ${answer.error}.` });
    }
    if (answer.refused !== undefined) {
        return end(entry, "failed", { status: `Not read: ${answer.refused.why}`, hint: answer.refused.hint });
    }
    let made = "";
    if (answer.xyz?.failed !== undefined) {
        showMessages(entry, answer.xyz.failed);
        return end(entry, "failed", { status: "Read as an XYZ by its name, but it is not one: no table was made.",
            hint: "xyz2f05's line below names the line it could not read: correct it and choose the file again.",
            exit: "xyz2f05 made no F05 of it." });
    }
    if (answer.xyz !== null) {
        link(entry, "f05-download", `Download ${f05NameOf(file.name)}`, answer.xyz.f05, f05NameOf(file.name));
        made = "xyz2f05 made it an F05. ";
    }
    const ran = answer.run;
    const resultName = resultNameOf(file.name, made !== "");
    const bytes = ran.result;
    const written = bytes === null ? null : new TextDecoder("latin1").decode(bytes);
    const table = written !== null && isComplete(written) ? written : null;
    // xyz2f05's warnings (of a line it dropped) come first, as on a command line.
    showMessages(entry, (answer.xyz?.told ?? "") + ran.out.replaceAll("\r\n", "\n") + ran.err + (ran.trap ?? ""));
    if (older) {
        showComparison(entry, older, answer.comparison);
    }
    if (ran.trap !== null) {
        return end(entry, "failed", { status: "The conversion stopped unexpectedly: no table was made.",
            hint: PAGE_FAULT, exit: `${made}crd2f01 stopped unexpectedly (${ran.trap}).` });
    }
    entry.element.dataset.milliseconds = String(ran.milliseconds);
    const exit = made + statusInWords(ran.status, table !== null);
    if (table === null) {
        return end(entry, "failed", { ...noTable(ran.out, answer.kind), exit });
    }
    entry.atoms = atomsOf(table);
    if (entry.atoms.length === 0) {
        const state = ran.status === 0 ? "done" : "failed";
        const known = ["table", ""].includes(answer.kind) ? noTable(ran.out, answer.kind) : {
            status: "The coordinate block holds no atoms: the table is empty, nothing to show.",
            hint: "Check that the atoms' records follow the marker record that opens the block." };
        return end(entry, state, { ...known, exit });
    }
    showTable(entry, table);
    link(entry, "download", `Download ${resultName}`, bytes, resultName);
    entry.formula = formula(entry.atoms);
    const drawn = entry.atoms.filter((a) => a.xyz.every(Number.isFinite)).length;
    const all = entry.atoms.length;
    entry.described = `Molecule ${entry.formula}, ` +
        (drawn === all ? `${all} atom${all === 1 ? "" : "s"}` : `${drawn} of its ${all} atoms drawn`);
    entry.atoms = principalFrame(entry.atoms);
    part(entry, "show").disabled = false;
    const from = made === "" ? "" : " from the XYZ";
    end(entry, "done", { status: `Converted${from}: ${all} atom${all === 1 ? "" : "s"}, ${entry.formula}.`, exit,
        hint: ran.status === 0 ? null : "The program printed a message as it converted: read it below." });
    // The viewer goes to the newest entry with atoms; a newer file that
    // fails leaves it where it is.
    if (shown === null || entries.indexOf(entry) > entries.indexOf(shown)) {
        choose(entry);
    }
}

// Older results go with the source of the same name (water.F01.F05 with
// water.F05 or water.xyz; F01.F05 with the one source among the files);
// each source becomes an entry.
function take(files) {
    const olders = files.filter((f) => isOlderResult(f.name));
    const sources = files.filter((f) => !isOlderResult(f.name));
    const pairs = new Map();
    const unpaired = [];
    for (const older of olders) {
        // A source read as an XYZ names its result after its F05.
        const partner = older.name === RESULT_NAME && sources.length === 1 ? sources[0]
            : sources.find((s) => [false, true].some((xyz) => resultNameOf(s.name, xyz) === older.name));
        if (partner && !pairs.has(partner)) {
            pairs.set(partner, { name: older.name, file: older });
        } else {
            unpaired.push(older.name);
        }
    }
    $("notice").textContent = unpaired.length === 0 ? ""
        : `Not compared: ${unpaired.join(", ")}. An older result is compared when it is chosen together with its F05 (water.F01.F05 with water.F05).`;
    for (const file of sources) {
        const entry = newEntry(file.name);
        convert(entry, file, pairs.get(file)).catch((e) => {
            end(entry, "failed", { status: "The conversion stopped unexpectedly: no table was made.",
                hint: PAGE_FAULT, exit: `The page failed: ${e?.message ?? e}.` });
        });
    }
}

// The examples, put into the page when it was made: each is converted as
// if its F05 had been chosen.
const EXAMPLES = JSON.parse($("examples").textContent);
for (const [name, base64] of Object.entries(EXAMPLES)) {
    const button = make("button", "example", name[0].toUpperCase() + name.slice(1));
    button.type = "button";
    button.dataset.example = name;
    button.addEventListener("click", () => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        take([new File([bytes], `${name}.F05`)]);
    });
    $("examples-offer").append(" ", button);
}

$("file").addEventListener("change", (event) => {
    const files = [...event.target.files];
    event.target.value = ""; // choosing the same files again converts them again
    take(files);
});
$("reset").addEventListener("click", () => view.reset());
$("symbols").addEventListener("change", (event) => view.showSymbols(event.target.checked));
document.addEventListener("dragover", (event) => {
    event.preventDefault();
    $("drop").classList.add("over");
});
document.addEventListener("dragleave", () => $("drop").classList.remove("over"));
document.addEventListener("drop", (event) => {
    event.preventDefault();
    $("drop").classList.remove("over");
    take([...event.dataTransfer.files]);
});
