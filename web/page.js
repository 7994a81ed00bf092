// The page's own script: each chosen or dropped file is an entry of the
// list, converted in a Worker of its own by the WebAssembly build of
// crd2f01 in a directory in memory (an XYZ made an F05 first by xyz2f05),
// with its own status, messages, table, downloads and comparison; the one
// viewer draws the entry chosen, the newest by default. Nothing leaves the
// machine: the programs and every library are inside the page.
import { runs, SHOWN } from "./compare.js";
import { LIMITS_IN_WORDS } from "./limits.js";
import {
    atomsOf, f05NameOf, formula, isComplete, isOlderResult, linesOf, principalFrame, RESULT_NAME, resultNameOf,
    symbolOf,
} from "./table.js";
import { MoleculeView } from "./view.js";

const $ = (id) => document.getElementById(id);
// The newest entry's parts keep the ids the page has always had.
const NEWEST_IDS = { name: "source", status: "status", download: "download", messages: "messages", result: "result" };

const entries = [];
let shown = null; // the entry the viewer draws
let runs_ended = 0;
const view = new MoleculeView($("viewer"), (k) => pickRow(shown, k, true));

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
    const messages = make("pre", "messages");
    messages.hidden = true;
    const result = make("pre", "result");
    result.hidden = true;
    result.tabIndex = 0;
    result.setAttribute("aria-label", `F01.F05 of ${name}`);
    element.append(head, make("div", "links"), messages, result);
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
    choose(entry);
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
        choose(entries.at(-1) ?? null);
    }
}

// The viewer draws `entry`: its molecule once its run has found atoms.
function choose(entry) {
    shown?.element.classList.remove("shown");
    shown = entry;
    entry?.element.classList.add("shown");
    const atoms = entry?.atoms ?? [];
    $("picture").hidden = atoms.length === 0;
    $("formula").textContent = atoms.length > 0 ? `${entry.formula} (${entry.name})` : "";
    $("undrawn").replaceChildren(...atoms.flatMap((a, k) => a.xyz.every(Number.isFinite) ? []
        : [make("li", "", `atom ${k + 1} (${symbolOf(a.z)}) is not drawn: its coordinates do not fit the table`)]));
    view.show(atoms, atoms.length > 0 ? entry.described : "No molecule");
    view.pick(entry?.picked ?? -1);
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
    } else {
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
        return "Exit status 0: the conversion was complete.";
    }
    const written = complete ? "F01.F05 was written all the same." : "no F01.F05 was written.";
    return `Exit status ${status}: the run printed a message or a failure report; ${written}`;
}

function end(entry, state, status) {
    part(entry, "status").textContent = status;
    entry.element.dataset.state = state;
    document.body.dataset.runs = String(++runs_ended);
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

// One line for a file that is no kind of file the page reads.
const READS = "The page reads an F05 (records with a coordinate block in bohr), an XYZ (element x y z lines " +
    "in angstrom), or an older F01.F05 chosen together with its F05 to compare.";
function hint(entry, kind) {
    const words = kind === "table" ? `${entry.name} is an F01.F05 table, not an F05. ${READS}`
        : kind === "" ? `${entry.name} is neither an F05, an XYZ nor an F01.F05 by its content. ${READS}` : null;
    if (words !== null) {
        part(entry, "head").after(make("p", "hint", words));
    }
}

async function convert(entry, file, older) {
    const answer = await inWorker(entry, { source: file, name: file.name, older: older?.file ?? null });
    if (answer === null) {
        return; // removed while it ran
    }
    if (answer.error !== undefined) {
        return end(entry, "failed", `The conversion stopped unexpectedly (${answer.error}): no F01.F05.`);
    }
    if (answer.refused !== undefined) {
        return end(entry, "failed", `${answer.refused} No F01.F05.`);
    }
    let made = "";
    if (answer.xyz?.failed !== undefined) {
        showMessages(entry, answer.xyz.failed);
        return end(entry, "failed", "Read as XYZ, but no F05 could be made of it: no F01.F05.");
    }
    if (answer.xyz !== null) {
        link(entry, "f05-download", `Download ${f05NameOf(file.name)}`, answer.xyz.f05, f05NameOf(file.name));
        made = "Read as XYZ and made an F05 by xyz2f05. ";
    }
    const ran = answer.run;
    const resultName = resultNameOf(file.name, made !== "");
    const bytes = ran.result;
    const written = bytes === null ? null : new TextDecoder("latin1").decode(bytes);
    const table = written !== null && isComplete(written) ? written : null;
    hint(entry, answer.kind);
    // xyz2f05's warnings (of a line it dropped) come first, as on a command line.
    showMessages(entry, (answer.xyz?.told ?? "") + ran.out.replaceAll("\r\n", "\n") + ran.err + (ran.trap ?? ""));
    if (older) {
        showComparison(entry, older, answer.comparison);
    }
    if (ran.trap !== null) {
        return end(entry, "failed", `${made}The program stopped unexpectedly (${ran.trap}): no F01.F05.`);
    }
    entry.element.dataset.milliseconds = String(ran.milliseconds);
    if (table === null) {
        return end(entry, "failed", made + statusInWords(ran.status, false));
    }
    entry.atoms = atomsOf(table);
    if (entry.atoms.length === 0) {
        const state = ran.status === 0 ? "done" : "failed";
        return end(entry, state, `${made}${statusInWords(ran.status, true)} It holds no atoms: nothing to show.`);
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
    end(entry, "done", made + statusInWords(ran.status, true));
    if (shown === entry) {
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
            end(entry, "failed", `The conversion stopped unexpectedly (${e?.message ?? e}): no F01.F05.`);
        });
    }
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
