// What the page costs, in headless chromium and firefox-esr: from choosing
// a 999-atom F05 to its table on the screen (the frame that shows it
// painted) and to its molecule on the screen, the run itself (the entry's
// data-milliseconds), with the page idle and with the file chosen while
// the last one's molecule is still to be drawn or being drawn; the
// longest wait on the page's thread while a 200 MB file converts; and in
// chromium the JS heap after 10 and after 100 conversions.
//
//   node bench/page.mjs [build/web/crd2f01.html] [runs]
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const root = resolve(import.meta.dirname, "..");
const page = resolve(process.argv[2] ?? join(root, "build/web/crd2f01.html"));
const runs = Number(process.argv[3] ?? 20);
const puppeteer = createRequire(join(root, "build/web/web/test/npm/node_modules/package.json"))("puppeteer-core");
const xyz = ["999", " cluster"];
for (let k = 0; k < 999; ++k) {
    xyz.push(`${1 + (k % 54)} ${(Math.cos(k) * 5).toFixed(6)} ${(Math.sin(k * 1.3) * 5).toFixed(6)} ${((k % 97) * 0.11 - 5.3).toFixed(6)}`);
}
const directory = mkdtempSync(join(tmpdir(), "crd2f01-page-bench-"));
const source = join(directory, "cluster.F05");
writeFileSync(source, execFileSync(join(root, "build/ci/interchange/xyz2f05"), { input: xyz.join("\n") + "\n" }));
const big = join(directory, "big200.F05");
writeFileSync(big, Buffer.alloc(200 << 20, "y".repeat(79) + "\n"));
const benzene = join(directory, "benzene.F05");
copyFileSync(join(root, "examples/benzene/F05"), benzene);
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const range = (v) => `${Math.round(Math.min(...v))} to ${Math.round(Math.max(...v))}`;

// In the page, from the input's change: `ended` when the entry this
// choice made has its table put into the page, `table` when the frame
// that first shows it has laid it out (in that frame's callbacks, before
// its paint: a task posted from there may wait behind the next frame),
// `drawn` when the viewer has its picture on the screen after the entry
// ended; `during`, what the viewer was doing when the file was chosen.
function timer() {
    const seen = { chosen: null, table: null, drawn: null };
    globalThis.seen = seen;
    document.addEventListener("change", () => {
        Object.assign(seen, { chosen: performance.now(), table: null, drawn: null,
            during: document.body.dataset.viewer, before: document.querySelector(".entry") });
    }, true);
    new MutationObserver(() => {
        const entry = document.querySelector(".entry");
        if (seen.chosen === null || !entry || entry === seen.before) {
            return;
        }
        if (seen.table === null && !entry.querySelector(".result").hidden) {
            seen.table = -1;
            seen.ended = performance.now() - seen.chosen;
            requestAnimationFrame(() => {
                entry.querySelector(".result").getBoundingClientRect();
                seen.table = performance.now() - seen.chosen;
            });
        }
        if (seen.drawn === null && entry.dataset.state === "done" && document.body.dataset.viewer === "ready") {
            seen.drawn = performance.now() - seen.chosen;
        }
    }).observe(document, { subtree: true, childList: true, attributes: true });
}

// The JS heap's objects from a snapshot (which collects the garbage
// first), without the code V8 compiles as the page's functions get hot.
async function heap(tab) {
    const session = await tab.createCDPSession();
    const chunks = [];
    session.on("HeapProfiler.addHeapSnapshotChunk", (event) => chunks.push(event.chunk));
    await session.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
    await session.detach();
    const { snapshot: { meta }, nodes } = JSON.parse(chunks.join(""));
    const width = meta.node_fields.length;
    const type = meta.node_fields.indexOf("type");
    const size = meta.node_fields.indexOf("self_size");
    const code = meta.node_types[0].indexOf("code");
    let bytes = 0;
    for (let i = 0; i < nodes.length; i += width) {
        bytes += nodes[i + type] === code ? 0 : nodes[i + size];
    }
    return bytes;
}

async function converted(tab, path) {
    await (await tab.$("#file")).uploadFile(path);
    await tab.waitForFunction(() => document.querySelector(".entry")?.dataset.state !== "running" &&
        document.body.dataset.viewer === "ready", { polling: "mutation", timeout: 120000 });
    await tab.$eval(".entry .remove", (b) => b.click());
}

console.log(`${page}: ${Math.round(statSync(page).size / 1024)} KB; ${runs} runs of a 999-atom F05`);
for (const [name, options] of [
    ["chromium", { browser: "chrome", executablePath: "/usr/bin/chromium",
        args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])] }],
    ["firefox-esr", { browser: "firefox", executablePath: "/usr/bin/firefox-esr" }],
]) {
    const browser = await puppeteer.launch({ ...options, headless: true,
        userDataDir: mkdtempSync(join(directory, `${name}-`)) });
    const tab = await browser.newPage();
    await tab.evaluateOnNewDocument(timer);
    const opened = performance.now();
    await tab.goto(pathToFileURL(page).href);
    const load = performance.now() - opened;
    console.log(`${name}: page opened in ${load.toFixed(0)} ms`);
    // Each file chosen as a user chooses one, the page idle (the last
    // molecule on the screen a second and a half before); and chosen
    // after another file, at once when that one's table is on the screen
    // (its molecule yet to be drawn), or as soon as its molecule is being
    // drawn (on the screen when the drawing is done; where nothing is
    // drawn, once it is ready).
    const modes = [
        ["idle", null],
        ["chosen as the last one's table is shown", () => globalThis.seen.table > 0],
        ["chosen while the last one's molecule is being drawn", () => globalThis.seen.table > 0 &&
            ["drawing", "ready"].includes(document.body.dataset.viewer)],
    ];
    for (const [mode, ready] of modes) {
        const table = [];
        const ended = [];
        const drawn = [];
        const program = [];
        const during = {};
        for (let k = 0; k < runs; ++k) {
            if (ready === null) {
                await new Promise((done) => setTimeout(done, 1500));
            } else {
                await (await tab.$("#file")).uploadFile(source);
                await tab.waitForFunction(ready, { polling: "mutation", timeout: 60000 });
            }
            await (await tab.$("#file")).uploadFile(source);
            await tab.waitForFunction(() => globalThis.seen.table > 0 && globalThis.seen.drawn !== null,
                { polling: 10, timeout: 60000 });
            const seen = await tab.evaluate(() => globalThis.seen);
            table.push(seen.table);
            ended.push(seen.ended);
            drawn.push(seen.drawn);
            during[seen.during] = (during[seen.during] ?? 0) + 1;
            program.push(await tab.$eval(".entry", (e) => Number(e.dataset.milliseconds)));
            await tab.evaluate(() => document.querySelectorAll(".entry .remove").forEach((b) => b.click()));
        }
        const states = Object.entries(during).map(([state, n]) => `${n} ${state}`).join(", ");
        console.log(`${name}, ${mode}: chosen to table shown ${median(table).toFixed(0)} ms (median; ${range(table)}),` +
            ` table put in the page at ${median(ended).toFixed(0)} ms, molecule on the screen at ${median(drawn).toFixed(0)} ms` +
            ` (${range(drawn)}), of which the run ${median(program)} ms; the viewer ${states} when chosen`);
    }

    // A beat on the page's thread while the 200 MB file converts: the
    // longest wait between two beats.
    await tab.evaluate(() => {
        const beat = { last: performance.now(), most: 0, stop: false };
        globalThis.beat = beat;
        const tick = () => {
            const now = performance.now();
            beat.most = Math.max(beat.most, now - beat.last);
            beat.last = now;
            if (!beat.stop) {
                setTimeout(tick, 0);
            }
        };
        tick();
    });
    await converted(tab, big);
    const most = await tab.evaluate(() => {
        globalThis.beat.stop = true;
        return globalThis.beat.most;
    });
    console.log(`${name}: while a 200 MB file converts, the page's thread waits at most ${most.toFixed(0)} ms`);

    if (name === "chromium") {
        for (let k = 0; k < 10; ++k) {
            await converted(tab, benzene);
        }
        const after10 = await heap(tab);
        for (let k = 0; k < 90; ++k) {
            await converted(tab, benzene);
        }
        const after100 = await heap(tab);
        console.log(`${name}: JS heap ${after10} bytes after 10 conversions, ${after100} after 100` +
            ` (${((after100 / after10 - 1) * 100).toFixed(1)} %)`);
    }
    await browser.close();
}
rmSync(directory, { recursive: true, force: true });
