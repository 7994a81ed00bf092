// The page's Worker: one run of one chosen file, away from the page's
// thread, so that no file can freeze the page and a run is stopped by
// ending its Worker. It is given the compiled programs, the file and an
// older result to compare; it answers once, with what the page shows.
//
// xyz2f05 alone says what is an XYZ: a file it converts is one, and its F05
// is what crd2f01 converts; any other file is converted as an F05 itself.
import { compare, inMemory, Lines } from "./compare.js";
import { inMiB, LIMITS } from "./limits.js";
import {
    isComplete, isMarkerRecord, isXyzName, MARKER_REACH, MOST_ATOMS, RESULT_NAME, SOURCE_NAME, TABLE_HINT,
} from "./table.js";
import { BlobBytes, latin1, run } from "./wasi.js";

// The file's name as xyz2f05's operand: one that starts with "-" is not
// taken for an option.
const operand = (name) => (name.startsWith("-") ? `./${name}` : name);

// What a file is by its content, when it is not an XYZ and crd2f01 made
// no table of it: "table" when crd2f01 said so (a run that finds no marker
// record tells a table by the one rule every reader of a table asks, and
// TABLE_HINT is that line, made by the program's own code), else "f05"
// when a record is the marker record, "" when none is.
function kindOf(bytes, said) {
    if (latin1(said).split("\n").includes(TABLE_HINT)) {
        return "table";
    }
    const lines = new Lines(bytes);
    for (let line = lines.next(MARKER_REACH); line !== null; line = lines.next(MARKER_REACH)) {
        if (isMarkerRecord(line.head)) {
            return "f05";
        }
    }
    return "";
}

async function work({ program, writer, source, name, older }) {
    if (source.size > LIMITS.source) {
        return { refused: { why: `${name} is over ${inMiB(LIMITS.source)}, more than the page reads.`,
            hint: "Convert it with crd2f01 on the command line, which reads a file of any size." } };
    }
    const answer = { xyz: null, run: null, comparison: null, kind: null };
    let f05 = source;
    if (source.size <= LIMITS.xyz) {
        const asked = await run(writer, ["xyz2f05", operand(name)], { files: [[name, source]] });
        if (asked.trap === null && asked.status === 0) {
            answer.xyz = { f05: asked.out, told: latin1(asked.err) }; // with its warnings, if any
            f05 = asked.out;
        } else if (isXyzName(name)) {
            answer.xyz = { failed: latin1(asked.err) + (asked.trap ?? "") };
            return answer;
        }
    } else if (isXyzName(name)) {
        const why = `${name} is over ${inMiB(LIMITS.xyz)}, far more than an XYZ of ${MOST_ATOMS} atoms, ` +
            "the most a table holds.";
        return { refused: { why, hint: "Check that this is the file you meant." } };
    }
    const started = performance.now();
    const ran = await run(program, ["crd2f01"], { files: [[SOURCE_NAME, f05]] });
    answer.run = {
        status: ran.status, trap: ran.trap, out: latin1(ran.out), err: latin1(ran.err),
        milliseconds: Math.round(performance.now() - started), result: ran.files.get(RESULT_NAME) ?? null,
    };
    const table = answer.run.result !== null && isComplete(latin1(answer.run.result)) ? answer.run.result : null;
    if (older && table !== null) {
        answer.comparison = compare(inMemory(table), new BlobBytes(older));
    }
    if (answer.xyz === null && ran.status !== 0) {
        answer.kind = kindOf(new BlobBytes(source), ran.err);
    }
    return answer;
}

onmessage = async ({ data }) => {
    try {
        postMessage(await work(data));
    } catch (e) {
        postMessage({ error: String(e?.message ?? e) });
    }
};
