// The page's own script: each chosen or dropped file is an entry of the
// list, converted by the WebAssembly build of crd2f01 in a directory in
// memory (an XYZ made an F05 first by xyz2f05), with its own status,
// messages, table, downloads and comparison; the one viewer draws the
// entry chosen, the newest by default. Nothing leaves the machine: the
// programs and every library are inside the page.
import { compare, runs } from "./compare.js";
import {
    atomsOf, f05NameOf, formula, isComplete, isOlderResult, isXyz, linesOf, principalFrame, RESULT_NAME,
    resultNameOf,
} from "./table.js";
import { MoleculeView } from "./view.js";
import { latin1, run } from "./wasi.js";

const $ = (id) => document.getElementById(id);
// The newest entry's parts keep the ids the page has always had.
const NEWEST_IDS = { name: "source", status: "status", download: "download", messages: "messages", result: "result" };

const entries = [];
let shown = null; // the entry the viewer draws
let runs_ended = 0;
const view = new MoleculeView($("viewer"), (k) => pickRow(shown, k, true));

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
    const entry = { element, name, atoms: [], urls: [], described: "", picked: -1 };
    show.addEventListener("click", () => choose(entry));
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

function showComparison(entry, older, table) {
    const box = make("div", "comparison");
    const intro = (text) => box.append(make("p", "", text));
    if (table === null) {
        intro(`no result to compare with the older ${older.name}: this run wrote none.`);
    } else {
        const found = compare(table, older.text);
        if (found.identical) {
            intro(`identical to the older ${older.name}.`);
        } else if (found.lineEnds) {
            intro(`the same lines as the older ${older.name}, with other line ends.`);
        } else {
            intro(`line ${found.line} differs: this run's line, then the older ${older.name}'s, the differing columns marked.`);
            const pre = make("pre");
            for (const [line, other] of [[found.ours, found.theirs], [found.theirs, found.ours]]) {
                if (line === null) {
                    pre.append(make("em", "", "(no such line)"));
                } else {
                    for (const { text, differs } of runs(line, other)) {
                        pre.append(differs ? make("mark", "", text) : text);
                    }
                }
                pre.append("\n");
            }
            box.append(pre);
        }
    }
    entry.element.append(box);
}

async function convert(entry, file, older) {
    let source = new Uint8Array(await file.arrayBuffer());
    let made = "";
    // The first MiB tells an XYZ; a line that it cuts is left out.
    const head = source.length > 1 << 20 ? latin1(source.subarray(0, 1 << 20)).replace(/[^\n]*$/, "") : latin1(source);
    if (isXyz(file.name, head)) {
        const writer = await run("writer", ["xyz2f05"], { stdin: source });
        if (writer.trap !== null || writer.status !== 0) {
            showMessages(entry, latin1(writer.err) + (writer.trap ?? ""));
            return end(entry, "failed", "Read as XYZ, but no F05 could be made of it: no F01.F05.");
        }
        source = writer.out;
        link(entry, "f05-download", `Download ${f05NameOf(file.name)}`, source, f05NameOf(file.name));
        made = "Read as XYZ and made an F05 by xyz2f05. ";
    }
    const resultName = resultNameOf(file.name, made !== "");
    const started = performance.now();
    const ran = await run("program", ["crd2f01"], { files: [["F05", source]] });
    source = null;
    const milliseconds = Math.round(performance.now() - started);
    const bytes = ran.files.get(RESULT_NAME) ?? null;
    const written = bytes === null ? null : latin1(bytes);
    const table = written !== null && isComplete(written) ? written : null;
    showMessages(entry, latin1(ran.out).replaceAll("\r\n", "\n") + latin1(ran.err) + (ran.trap ?? ""));
    if (older) {
        showComparison(entry, older, table);
    }
    if (ran.trap !== null) {
        return end(entry, "failed", `${made}The program stopped unexpectedly (${ran.trap}): no F01.F05.`);
    }
    entry.element.dataset.milliseconds = String(milliseconds);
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
    entry.described = `Molecule ${entry.formula}, ${entry.atoms.length} atom${entry.atoms.length === 1 ? "" : "s"}`;
    entry.atoms = principalFrame(entry.atoms);
    end(entry, "done", made + statusInWords(ran.status, true));
    if (shown === entry) {
        choose(entry);
    }
}

// Older results go with the source of the same name (water.F01.F05 with
// water.F05 or water.xyz; F01.F05 with the one source among the files);
// each source becomes an entry.
async function take(files) {
    const olders = files.filter((f) => isOlderResult(f.name));
    const sources = files.filter((f) => !isOlderResult(f.name));
    const pairs = new Map();
    const unpaired = [];
    for (const older of olders) {
        const partner = older.name === RESULT_NAME && sources.length === 1 ? sources[0]
            : sources.find((s) => resultNameOf(s.name, isXyz(s.name, "")) === older.name);
        if (partner && !pairs.has(partner)) {
            pairs.set(partner, { name: older.name, text: latin1(new Uint8Array(await older.arrayBuffer())) });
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
