// The page in real browsers, Debian's chromium and firefox-esr, headless,
// driven by puppeteer-core, against the native programs: the examples'
// downloads are their committed files, two files in a race keep their own
// results, the examples need no file, a failed file leaves the viewer on
// the newest molecule and says what happened and what to do, the table is
// on the screen before the picture is drawn, a file chosen while a picture
// is drawn has its table and only the newest picture is shown, once drawn
// and as if drawn at once, an XYZ gives the writer's F05
// and only what xyz2f05 takes is an XYZ, an older result is compared
// however long its lines, a phone gets readable text and the whole table,
// Show brings the viewer, the first view holds every atom, the page
// answers while a large file converts, and the page's own policy holds
// with no request and nothing on the console. (Its times and memory are
// bench/page.mjs's.)
//
//   CRD2F01_PAGE=crd2f01.html CRD2F01_BUILD=build/ci CRD2F01_NODE_MODULES=build/web/web/test/npm/node_modules node --test web/test/
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

const here = resolve(import.meta.dirname, "..");
const examples = resolve(here, "../examples");
const page = resolve(process.env.CRD2F01_PAGE ?? join(here, "../build/web/crd2f01.html"));
const build = resolve(process.env.CRD2F01_BUILD ?? join(here, "../build/ci"));
const modules = resolve(process.env.CRD2F01_NODE_MODULES ?? join(here, "../build/web/web/test/npm/node_modules"));
const puppeteer = createRequire(join(modules, "package.json"))("puppeteer-core");
const native = join(build, "conversion/crd2f01");
const writer = join(build, "interchange/xyz2f05");

const BROWSERS = {
    chromium: {
        browser: "chrome", executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
        args: ["--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            // chromium will not start as root with its sandbox
            ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
    },
    firefox: { browser: "firefox", executablePath: process.env.FIREFOX ?? "/usr/bin/firefox-esr", args: [] },
};

const scratch = mkdtempSync(join(tmpdir(), "crd2f01-page-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

function file(name, bytes) {
    const path = join(scratch, name);
    writeFileSync(path, bytes);
    return path;
}

// What crd2f01 on the command line makes of `source`.
function nativeResult(source) {
    const directory = mkdtempSync(join(scratch, "native-"));
    writeFileSync(join(directory, "F05"), source);
    try {
        execFileSync(native, { cwd: directory, stdio: "ignore" });
    } catch {
        // a failed run is compared as it is
    }
    return existsSync(join(directory, "F01.F05")) ? readFileSync(join(directory, "F01.F05")) : null;
}

// What xyz2f05 on the command line makes of the file `name` holding
// `text`, given the file as its operand: { out: the F05, or null when it
// refuses the file; err: what it says }.
function writerRun(name, text) {
    const directory = mkdtempSync(join(scratch, "writer-"));
    writeFileSync(join(directory, name), text);
    const ran = spawnSync(writer, [name], { cwd: directory, stdio: ["ignore", "pipe", "pipe"] });
    return { out: ran.status === 0 ? ran.stdout : null, err: ran.stderr.toString("latin1") };
}
const writerResult = (name, text) => writerRun(name, text).out;

// An XYZ of n atoms, in a cluster of about 10 angstrom.
function cluster(n) {
    const xyz = [`${n}`, " cluster"];
    for (let k = 0; k < n; ++k) {
        const at = (v) => v.toFixed(6);
        xyz.push(`${1 + (k % 54)} ${at(Math.cos(k) * 5)} ${at(Math.sin(k * 1.3) * 5)} ${at((k % 97) * 0.11 - 5.3)}`);
    }
    return xyz.join("\n") + "\n";
}

const WATER = readFileSync(join(examples, "water", "F05"));
const WATER_RESULT = readFileSync(join(examples, "water", "expected.F01.F05"));

// CRD2F01_BROWSERS=chromium runs one of them; a missing browser fails.
const wanted = (process.env.CRD2F01_BROWSERS ?? Object.keys(BROWSERS).join(",")).split(",");
for (const [name, options] of Object.entries(BROWSERS).filter(([n]) => wanted.includes(n))) {
    describe(name, () => {
        let browser;
        let tab;

        before(async () => {
            assert.ok(existsSync(page), `no page at ${page}: cmake --workflow --preset web`);
            browser = await puppeteer.launch({ ...options, headless: true,
                userDataDir: mkdtempSync(join(tmpdir(), `crd2f01-${name}-`)) });
            tab = await browser.newPage();
            await tab.goto(pathToFileURL(page).href);
        });
        after(async () => browser?.close());

        // Every entry since there were n has ended, and the viewer has
        // drawn what it was given.
        const SETTLED = (n) => document.querySelectorAll(".entry").length > n &&
            document.querySelectorAll(".entry[data-state=running]").length === 0 &&
            document.body.dataset.viewer === "ready";

        // Chooses the files at once and waits until each of their entries
        // has ended; gives the entries of this choice, newest first.
        async function choose(paths, on = tab) {
            const count = await on.evaluate(() => document.querySelectorAll(".entry").length);
            await (await on.$("#file")).uploadFile(...paths);
            await on.waitForFunction(SETTLED, { polling: 50 }, count);
            return entriesOf(on, count);
        }

        // The entries added since there were `count`, newest first.
        async function entriesOf(on, count) {
            return on.evaluate((n) => [...document.querySelectorAll(".entry")].slice(0, document.querySelectorAll(".entry").length - n).map((e) => {
                const text = (s) => e.querySelector(s)?.textContent ?? null;
                const href = (s) => e.querySelector(s) ? { href: e.querySelector(s).href, name: e.querySelector(s).download } : null;
                const shownText = (s) => e.querySelector(s)?.hidden === false ? text(s) : null;
                return {
                    source: e.dataset.source, state: e.dataset.state, status: text(".status"),
                    hint: shownText(".hint"), exit: shownText(".exit"), shown: e.classList.contains("shown"),
                    result: e.querySelector(".result").hidden ? null : text(".result"),
                    messages: e.querySelector(".messages").hidden ? null : text(".messages"),
                    download: href(".download"), f05: href(".f05-download"), comparison: text(".comparison"),
                    marked: [...e.querySelectorAll(".comparison mark")].map((m) => m.textContent),
                };
            }), count);
        }

        // The picture, or where the browser has no WebGL (firefox-esr
        // headless here) the line that says so instead.
        async function drawn(on) {
            if (await on.evaluate(() => document.createElement("canvas").getContext("webgl") !== null)) {
                await on.waitForSelector("#viewer canvas");
            } else {
                assert.match(await on.$eval("#viewer", (v) => v.textContent), /no WebGL/);
            }
        }

        // Two frames drawn: what the browser says of a drawing is said by then.
        const frames = (on) => on.evaluate(() => new Promise((done) =>
            requestAnimationFrame(() => requestAnimationFrame(done))));

        const downloaded = async (link) => Buffer.from(await tab.evaluate(async (url) =>
            Array.from(new Uint8Array(await (await fetch(url)).arrayBuffer())), link.href));
        const lines = (bytes) => bytes.toString("latin1").replaceAll("\r\n", "\n");

        test("every example's download is its committed F01.F05, named after its source", async () => {
            const names = readdirSync(examples).filter((n) => existsSync(join(examples, n, "F05")));
            assert.ok(names.length >= 3);
            for (const example of names) {
                const [entry] = await choose([file(`${example}.F05`, readFileSync(join(examples, example, "F05")))]);
                const expected = readFileSync(join(examples, example, "expected.F01.F05"));
                assert.equal(entry.state, "done", example);
                assert.equal(entry.download.name, `${example}.F01.F05`);
                assert.deepEqual(await downloaded(entry.download), expected, example);
                assert.equal(entry.result, lines(expected), example);
                assert.equal(entry.messages, null, example);
                assert.match(entry.status, /^Converted: \d+ atoms, C?H?\w*\.$/, example);
                assert.equal(entry.hint, null, example);
                assert.equal(entry.exit, "crd2f01's exit status 0: the conversion was complete.", example);
            }
            // The newest entry's parts keep the page's old ids.
            assert.equal(await tab.$eval("#result", (r) => r.closest(".entry").dataset.source), `${names.at(-1)}.F05`);
        });

        test("a failed run says what happened and what to do, its messages beneath, and leaves the viewer be", async () => {
            const water = WATER.toString("latin1");
            const records = water.split("\n");
            const marker = records.findIndex((r) => r.includes("cartesian"));
            const cases = [
                { name: "bad.F05", source: water.replace("0.1442312738D+01", "0.14423I2738D+01"),
                    status: /^A coordinate is not a number: no table was made\.$/, hint: /"crd2f01: F05:" names the record/,
                    messages: /^\*\*\* Read Error \*\*\*\n\*\*\* Data Not Found \*\*\*\n.*crd2f01: F05:8: columns 21-40: "0\.14423I2738D\+01" is not a number/s },
                // A table is written, but it holds no atoms: nothing to
                // download. Without the atoms' records there is no marker
                // record: it is no F05 by its content.
                { name: "empty.F05", source: [...records.slice(0, marker + 1), ...records.slice(marker + 4)].join("\n"),
                    status: /^No coordinates found: this is neither an F05/, hint: /^The page reads an F05/,
                    messages: /^\*\*\* Data Not Found \*\*\*\n/ },
                { name: "many.F05", source: [...records.slice(0, marker + 1),
                    ...Array(1000).fill(records[marker + 1]), ...records.slice(marker + 4)].join("\n"),
                    status: /^More than 999 atoms/, hint: /at most 999 atoms each/, messages: /^\*\*\* Too Many Atoms \*\*\*\r?\n/ },
                { name: "water.sdf", source: "\n  x\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.1173 O   0  0\nM  END\n$$$$\n",
                    status: /^No coordinates found: this is neither an F05, an XYZ nor an F01\.F05\.$/,
                    hint: /^The page reads an F05 .* obabel water\.pdb -O water\.xyz/, messages: /no marker record/ },
                { name: "water.F01.F05.txt", source: WATER_RESULT.toString("latin1"),
                    status: /^This is an F01\.F05 table, a result, not an F05/, hint: /choose it together with its F05/,
                    messages: /\*\*\* Data Not Found \*\*\*/ },
                // Blanks after its header, as an editor leaves them: still
                // the table that crd2f01, Open Babel and Python read.
                { name: "edited.F01.F05.txt", source: WATER_RESULT.toString("latin1").replace("|\r\n", "|   \r\n"),
                    status: /^This is an F01\.F05 table, a result, not an F05/, hint: /choose it together with its F05/,
                    messages: /this looks like an F01\.F05 table/ },
                // Named .xyz, it is xyz2f05's alone to read: its words are the messages.
                { name: "broken.xyz", source: "2\nwater\nO 0 0 0\nH 0 0.76\n",
                    status: /^Read as an XYZ by its name, but it is not one: no table was made\.$/, hint: /^xyz2f05's line below/,
                    messages: new RegExp(`^${writerRun("broken.xyz", "2\nwater\nO 0 0 0\nH 0 0.76\n").err.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`),
                    exit: /^xyz2f05 made no F05 of it\.$/ },
            ];
            for (const c of cases) {
                await choose([file("water.F05", WATER)]); // an older table and picture on screen
                const [entry] = await choose([file(c.name, Buffer.from(c.source, "latin1"))]);
                assert.equal(entry.state, "failed", c.name);
                assert.equal(entry.result, null, c.name);
                assert.equal(entry.download, null, c.name);
                assert.match(entry.status, c.status, c.name);
                assert.match(entry.hint, c.hint, c.name);
                // The programs' own words, beneath.
                assert.match(entry.messages, c.messages, c.name);
                assert.match(entry.exit, c.exit ?? /^crd2f01's exit status 1: the run printed a message/, c.name);
                // The viewer stays on the molecule before it.
                assert.equal(entry.shown, false, c.name);
                assert.equal(await tab.$eval("#picture", (p) => p.hidden), false, c.name);
                assert.equal(await tab.$eval("#formula", (f) => f.textContent), "H2O (water.F05)", c.name);
            }
            // Five chosen at once, the last of them failing: the viewer
            // draws the newest that has atoms, whichever run ends first.
            const five = ["water", "benzene", "fullerene", "nanotube"].map((n) => file(`${n}.F05`, readFileSync(join(examples, n, "F05"))));
            const chosen = await choose([...five, file("last.sdf", cases.find((c) => c.name === "water.sdf").source)]);
            assert.deepEqual(chosen.map((e) => [e.source, e.state]), [["last.sdf", "failed"], ["nanotube.F05", "done"],
                ["fullerene.F05", "done"], ["benzene.F05", "done"], ["water.F05", "done"]]);
            assert.deepEqual(chosen.map((e) => e.shown), [false, true, false, false, false]);
            assert.match(await tab.$eval("#formula", (f) => f.textContent), /\(nanotube\.F05\)$/);
            await drawn(tab);
            // Removed, the molecule shown gives way to the newest with atoms.
            await tab.$eval(".entry.shown .remove", (b) => b.click());
            await tab.waitForFunction(() => document.body.dataset.viewer === "ready");
            assert.equal(await tab.$eval("#formula", (f) => f.textContent), "C60 (fullerene.F05)");
        });

        test("each example is offered without a file: its table, download and molecule", async () => {
            const offered = await tab.$$eval("#examples-offer button", (b) => b.map((e) => e.textContent));
            assert.deepEqual(offered, ["Water", "Benzene", "Fullerene"]);
            for (const example of ["water", "benzene", "fullerene"]) {
                const count = await tab.evaluate(() => document.querySelectorAll(".entry").length);
                await tab.click(`#examples-offer [data-example=${example}]`);
                await tab.waitForFunction(SETTLED, { polling: 50 }, count);
                const [entry] = await entriesOf(tab, count);
                const expected = readFileSync(join(examples, example, "expected.F01.F05"));
                assert.equal(entry.source, `${example}.F05`);
                assert.equal(entry.state, "done", example);
                assert.equal(entry.download.name, `${example}.F01.F05`);
                assert.deepEqual(await downloaded(entry.download), expected, example);
                assert.equal(entry.shown, true, example);
                assert.match(await tab.$eval("#formula", (f) => f.textContent), new RegExp(`\\(${example}\\.F05\\)$`));
                await drawn(tab);
            }
        });

        test("the table is on the screen before the viewer draws the molecule", { skip: name !== "chromium" && "firefox-esr headless has no WebGL here: nothing is drawn" }, async () => {
            const own = await browser.newPage();
            // At the viewer's first drawing of atoms (the viewer, made
            // before, draws its empty scene with drawArrays alone): whether
            // the table had come into the page, and whether a frame had
            // begun since (the browser paints the frame after its
            // callbacks).
            await own.evaluateOnNewDocument(() => {
                const seen = { tabled: false, framed: false, drawn: null };
                globalThis.order = seen;
                new MutationObserver(() => {
                    if (!seen.tabled && document.querySelector(".entry[data-source='cluster.F05'] .result:not([hidden])")) {
                        seen.tabled = true;
                        requestAnimationFrame(() => { seen.framed = true; });
                    }
                }).observe(document, { subtree: true, childList: true, attributes: true });
                for (const context of [WebGLRenderingContext, WebGL2RenderingContext]) {
                    const drawing = context.prototype.drawElements;
                    context.prototype.drawElements = function (...args) {
                        seen.drawn ??= { tabled: seen.tabled, framed: seen.framed };
                        return drawing.apply(this, args);
                    };
                }
            });
            await own.goto(pathToFileURL(page).href);
            await choose([file("cluster.F05", execFileSync(writer, { input: cluster(999) }))], own);
            const { drawn } = await own.evaluate(() => globalThis.order);
            await own.close();
            assert.deepEqual(drawn, { tabled: true, framed: true });
        });

        test("a file chosen while a molecule is being drawn has its table shown, and only the newest picture is shown, once drawn", { skip: name !== "chromium" && "firefox-esr headless has no WebGL here: nothing is drawn" }, async () => {
            const own = await browser.newPage();
            // The drawings stay busy while `held`: their fences say so. Each
            // picture handed on to the page's canvas is counted.
            await own.evaluateOnNewDocument(() => {
                globalThis.held = false;
                globalThis.handed = 0;
                const status = WebGL2RenderingContext.prototype.getSyncParameter;
                WebGL2RenderingContext.prototype.getSyncParameter = function (sync, name) {
                    return globalThis.held && name === this.SYNC_STATUS ? this.UNSIGNALED : status.call(this, sync, name);
                };
                const handOn = ImageBitmapRenderingContext.prototype.transferFromImageBitmap;
                ImageBitmapRenderingContext.prototype.transferFromImageBitmap = function (bitmap) {
                    ++globalThis.handed;
                    return handOn.call(this, bitmap);
                };
            });
            await own.goto(pathToFileURL(page).href);
            await choose([file("water.F05", WATER)], own);
            await own.evaluate(() => { globalThis.held = true; });
            const before = await own.evaluate(() => globalThis.handed);
            const count = await own.evaluate(() => document.querySelectorAll(".entry").length);
            await (await own.$("#file")).uploadFile(file("cluster.F05", execFileSync(writer, { input: cluster(999) })));
            await own.waitForFunction((n) => document.querySelectorAll(".entry").length > n &&
                document.querySelector(".entry").dataset.state === "done" && document.body.dataset.viewer === "drawing",
            { polling: 50 }, count);
            await (await own.$("#file")).uploadFile(file("benzene.F05", readFileSync(join(examples, "benzene", "F05"))));
            await own.waitForFunction((n) => document.querySelectorAll(".entry[data-state=done]").length > n + 1 &&
                document.body.dataset.viewer === "drawing", { polling: 50 }, count);
            await frames(own);
            const [benzene] = await entriesOf(own, count);
            const busy = await own.evaluate(() => ({ handed: globalThis.handed, viewer: document.body.dataset.viewer }));
            assert.equal(benzene.source, "benzene.F05");
            assert.equal(benzene.result, lines(readFileSync(join(examples, "benzene", "expected.F01.F05"))));
            assert.deepEqual(busy, { handed: before, viewer: "drawing" }, "a picture was handed on before it was drawn");
            // Drawn at last: the cluster's picture, stopped for benzene's,
            // is never shown.
            await own.evaluate(() => { globalThis.held = false; });
            await own.waitForFunction(() => document.body.dataset.viewer === "ready", { polling: 50 });
            const shown = await own.evaluate(() => ({ handed: globalThis.handed, label: document.getElementById("viewer").getAttribute("aria-label") }));
            await own.close();
            assert.deepEqual(shown, { handed: before + 1, label: "Molecule C6H6, 12 atoms" });
        });

        test("a molecule drawn a band at a time is the picture the viewer draws at once", { skip: name !== "chromium" && "firefox-esr headless has no WebGL here: nothing is drawn" }, async () => {
            const own = await browser.newPage();
            // The rows of the picture each drawing of the atoms is held to.
            await own.evaluateOnNewDocument(() => {
                globalThis.bands = new Set();
                const scissor = WebGL2RenderingContext.prototype.scissor;
                WebGL2RenderingContext.prototype.scissor = function (x, y, width, height) {
                    globalThis.bands.add(`${y}+${height}`);
                    return scissor.call(this, x, y, width, height);
                };
            });
            await own.goto(pathToFileURL(page).href);
            await choose([file("cluster.F05", execFileSync(writer, { input: cluster(999) }))], own);
            const seen = await own.evaluate(() => {
                const shown = document.getElementById("viewer");
                const banded = { bands: globalThis.bands.size, picture: shown.viewer.getCanvas().toDataURL() };
                // The same molecule, style and view in a viewer of the same
                // size that the page does not draw.
                const box = document.createElement("div");
                box.style.cssText = `position: relative; width: ${shown.offsetWidth}px; height: ${shown.offsetHeight}px`;
                document.body.append(box);
                const other = globalThis.$3Dmol.createViewer(box, { backgroundColor: "white", minimumZoomToDistance: 1.5 });
                const atoms = shown.viewer.getModel().selectedAtoms({});
                other.addModel(`${atoms.length}\n\n${atoms.map((a) => `${a.elem} ${a.x} ${a.y} ${a.z}`).join("\n")}`, "xyz");
                other.setStyle({}, atoms[0].style);
                other.zoomTo();
                other.setView(shown.viewer.getView());
                other.render();
                return { ...banded, whole: other.getCanvas().toDataURL() };
            });
            await own.close();
            assert.ok(seen.bands > 2, `drawn in ${seen.bands} parts`);
            assert.ok(seen.picture === seen.whole, "the picture drawn in bands differs from the one drawn at once");
        });

        test("a program that traps ends its entry as failed and says so", async () => {
            // A module whose _start is `unreachable`, in place of crd2f01.
            const trap = Buffer.from("0061736d01000000010401600000030201000503010001071302065f7374617274000006" +
                "6d656d6f727902000a05010300000b", "hex");
            const own = await browser.newPage();
            await own.goto(pathToFileURL(page).href);
            await own.$eval("#program", (p, base64) => { p.textContent = base64; }, trap.toString("base64"));
            const [entry] = await choose([file("water.F05", WATER)], own);
            await own.close();
            assert.equal(entry.state, "failed");
            assert.match(entry.status, /^The conversion stopped unexpectedly/);
            assert.match(entry.hint, /a fault of the page, not of your file/);
            assert.match(entry.exit, /^crd2f01 stopped unexpectedly \(.*unreachable/i);
            assert.equal(entry.result, null);
            assert.equal(entry.download, null);
        });

        test("an atom picked in the table is lit in the picture, and one picked in the picture lights its row", async () => {
            await choose([file("water.F05", WATER)]);
            await drawn(tab);
            const canvas = await tab.$("#viewer canvas");
            const unlit = canvas ? await (await tab.$("#viewer")).screenshot() : null;
            await tab.click(".entry .result .row[data-atom='1']");
            assert.deepEqual(await tab.$$eval(".entry .result .picked", (r) => r.map((e) => e.dataset.atom)), ["1"]);
            if (canvas) {
                await tab.waitForFunction(() => document.body.dataset.viewer === "ready");
                assert.notDeepEqual(await (await tab.$("#viewer")).screenshot(), unlit, "the picked atom is not lit");
                // In the first view the oxygen lies on the picture's middle
                // column: the hydrogens' spread, the largest, is across.
                await tab.setViewport({ width: 1280, height: 1000 });
                await tab.$eval("#viewer", (v) => v.scrollIntoView());
                // The viewer takes its new size in a frame's resize step;
                // a click before it would be cast through the old one.
                await frames(tab);
                const box = await (await tab.$("#viewer canvas")).boundingBox();
                for (let y = 0.1; y < 0.9; y += 0.01) {
                    await tab.mouse.click(box.x + box.width / 2, box.y + box.height * y);
                    if (await tab.$(".entry .result .picked[data-atom='0']")) {
                        break;
                    }
                }
                await tab.setViewport({ width: 800, height: 600 });
                assert.ok(await tab.$(".entry .result .picked[data-atom='0']"), "clicking the oxygen lit no row");
            }
        });

        test("two files in a race each keep their own result", async () => {
            // A 50 MB file without a marker, then at once a 999-atom file:
            // whichever ends first, each entry shows its own run.
            const big = file("big.F05", Buffer.alloc(50 << 20, "x".repeat(79) + "\n"));
            const source = execFileSync(writer, { input: cluster(999) });
            const small = file("cluster.F05", source);
            const count = await tab.evaluate(() => document.querySelectorAll(".entry").length);
            const input = await tab.$("#file");
            await input.uploadFile(big);
            await input.uploadFile(small);
            await tab.waitForFunction((n) => document.querySelectorAll(".entry").length === n + 2 &&
                document.querySelectorAll(".entry[data-state=running]").length === 0 &&
                document.body.dataset.viewer === "ready", { polling: 100, timeout: 120000 }, count);
            const [second, first] = await entriesOf(tab, count);
            assert.equal(first.source, "big.F05");
            assert.equal(first.state, "failed");
            assert.equal(first.result, null);
            assert.equal(first.messages, nativeMessages(readFileSync(big)).replaceAll("\r\n", "\n"));
            assert.equal(second.source, "cluster.F05");
            assert.equal(second.state, "done");
            assert.deepEqual(await downloaded(second.download), nativeResult(source));
            assert.equal(second.messages, null);
            // The viewer draws the newest file, all of its atoms.
            await drawn(tab);
            assert.match(await tab.$eval("#viewer", (v) => v.getAttribute("aria-label")), /999 atoms/);
        });

        test("an XYZ is made an F05 by the writer and converted at once", async () => {
            const xyz = "3\nwater\nO 0.000000 0.000000 0.117300\nH 0.000000 0.757200 -0.469200\nH 0.000000 -0.757200 -0.469200\n";
            const [entry] = await choose([file("water.xyz", xyz)]);
            // Its header names the file, as on the command line.
            const f05 = writerResult("water.xyz", xyz);
            assert.match(f05.toString(), /from water\.xyz\n/);
            assert.equal(entry.state, "done");
            assert.equal(entry.f05.name, "water.F05");
            assert.deepEqual(await downloaded(entry.f05), f05);
            assert.equal(entry.download.name, "water.F01.F05");
            assert.deepEqual(await downloaded(entry.download), nativeResult(f05));
            assert.equal(await tab.$eval("#formula", (f) => f.textContent), "H2O (water.xyz)");
            // A plain list without count and title is an XYZ too.
            const plain = xyz.split("\n").slice(2).join("\n");
            const [list] = await choose([file("list.txt", plain)]);
            assert.deepEqual(await downloaded(list.f05), writerResult("list.txt", plain));
            assert.equal(list.download.name, "list.F01.F05");
        });

        test("an older result chosen with its F05 is compared, and makes no entry", async () => {
            const [same] = await choose([file("water.F05", WATER), file("water.F01.F05", WATER_RESULT)]);
            assert.equal(same.source, "water.F05");
            assert.match(same.comparison, /^identical/);
            const changed = WATER_RESULT.toString("latin1").replace("0.76324", "0.76342");
            assert.notEqual(changed, WATER_RESULT.toString("latin1"));
            const entries = await choose([file("F01.F05", changed), file("F05", WATER)]);
            assert.equal(entries.length, 1);
            assert.equal(entries[0].download.name, "F01.F05"); // a source named otherwise than NAME.F05
            const line = changed.split("\r\n").findIndex((l) => l.includes("0.76342")) + 1;
            assert.match(entries[0].comparison, new RegExp(`^line ${line} differs: `));
            assert.deepEqual(entries[0].marked, ["24", "42"]);
        });

        test("on a phone-sized screen the text is at least 12 CSS px and nothing runs off the side", async () => {
            const phone = await browser.newPage();
            await phone.setViewport({ width: 390, height: 844, ...(name === "chromium" ? { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : {}) });
            await phone.goto(pathToFileURL(page).href);
            const messages = "x".repeat(300);
            await choose([file("water.F05", WATER), file("long.F05", messages)], phone);
            await phone.screenshot({ path: join(scratch, `${name}-phone.png`) });
            const seen = await phone.evaluate(() => {
                const sizes = [];
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                while (walker.nextNode()) {
                    const parent = walker.currentNode.parentElement;
                    if (walker.currentNode.textContent.trim() !== "" && parent.checkVisibility() && !parent.closest("script")) {
                        sizes.push(Number.parseFloat(getComputedStyle(parent).fontSize) * visualViewport.scale);
                    }
                }
                return { smallest: Math.min(...sizes), width: document.documentElement.scrollWidth, viewport: innerWidth };
            });
            await phone.close();
            assert.equal(seen.viewport, 390);
            assert.ok(seen.smallest >= 12, `text of ${seen.smallest} CSS px`);
            assert.ok(seen.width <= 390, `page ${seen.width} px wide`);
        });

        test("on a phone every column of the table is inside the screen, and a desktop's table is as wide as before", async () => {
            for (const [width, height] of [[390, 844], [1280, 900]]) {
                const own = await browser.newPage();
                await own.setViewport({ width, height, ...(name === "chromium" && width < 500 ? { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : {}) });
                await own.goto(pathToFileURL(page).href);
                // A table taller than its box, which scrolls it up and down.
                await choose([file("fullerene.F05", readFileSync(join(examples, "fullerene", "F05")))], own);
                const seen = await own.$eval(".entry .result", (result) => {
                    // The right end of each line's text, where it is drawn.
                    const range = document.createRange();
                    range.selectNodeContents(result);
                    const right = Math.max(...[...range.getClientRects()].map((r) => r.right));
                    return { right, scroll: result.scrollWidth, client: result.clientWidth, edge: result.getBoundingClientRect().right,
                        font: Number.parseFloat(getComputedStyle(result).fontSize), viewport: innerWidth };
                });
                await own.close();
                assert.ok(seen.scroll <= seen.client, `${width} px: the table box scrolls: ${seen.scroll} in ${seen.client}`);
                assert.ok(seen.right <= seen.edge && seen.edge <= seen.viewport, `${width} px: text to ${seen.right}, box to ${seen.edge}`);
                assert.ok(seen.font >= (width < 500 ? 12 : 14), `${width} px: a table in ${seen.font} px`);
            }
        });

        test("Show brings the viewer into view with that entry's molecule", async () => {
            for (const [width, height] of [[390, 844], [1280, 800]]) {
                const own = await browser.newPage();
                await own.setViewport({ width, height });
                await own.goto(pathToFileURL(page).href);
                await choose([file("benzene.F05", readFileSync(join(examples, "benzene", "F05")))], own);
                for (let k = 0; k < 3; ++k) {
                    await choose([file(`water${k}.F05`, WATER)], own);
                }
                // The oldest entry, the lowest, scrolled to as a reader would.
                const show = await own.$(".entry:last-child .show");
                await show.scrollIntoView();
                await show.click();
                await own.waitForFunction(() => document.body.dataset.viewer === "ready");
                const seen = await own.evaluate(() => {
                    const r = document.getElementById("viewer").getBoundingClientRect();
                    return { top: r.top, bottom: r.bottom, height: innerHeight, title: document.getElementById("picture-title").textContent };
                });
                await own.close();
                assert.ok(seen.top >= 0 && seen.bottom <= seen.height, `${width} px: the viewer at ${seen.top}-${seen.bottom} of ${seen.height}`);
                assert.match(seen.title, /C6H6 \(benzene\.F05\)/);
            }
        });

        test("the first view of every example holds each atom's sphere inside the picture", async (t) => {
            const sizes = [[390, 844], [1280, 800], [1600, 700]];
            for (const [width, height] of sizes) {
                const own = await browser.newPage();
                await own.setViewport({ width, height });
                await own.goto(pathToFileURL(page).href);
                if (!await own.evaluate(() => document.createElement("canvas").getContext("webgl") !== null)) {
                    await own.close();
                    return t.skip("no WebGL: nothing is drawn");
                }
                for (const example of readdirSync(examples).filter((n) => existsSync(join(examples, n, "F05")))) {
                    await choose([file(`${example}.F05`, readFileSync(join(examples, example, "F05")))], own);
                    // Where the viewer's own projection puts each sphere's
                    // middle and edge, against the canvas.
                    const outside = await own.evaluate(() => {
                        const v = document.getElementById("viewer").viewer;
                        const model = v.getModel();
                        const box = v.getCanvas().getBoundingClientRect();
                        const offset = v.canvasOffset();
                        const out = [];
                        for (const atom of model.selectedAtoms({})) {
                            const r = model.getRadiusFromStyle(atom, atom.style.sphere);
                            const [c, e] = v.modelToScreen([{ x: atom.x, y: atom.y, z: atom.z }, { x: atom.x + r, y: atom.y, z: atom.z }]);
                            const px = Math.hypot(e.x - c.x, e.y - c.y);
                            const [x, y] = [c.x - offset.left, c.y - offset.top];
                            if (x - px < 0 || y - px < 0 || x + px > box.width || y + px > box.height) {
                                out.push(`${atom.elem} ${atom.index} at ${Math.round(x)},${Math.round(y)} r ${Math.round(px)} in ${box.width}x${box.height}`);
                            }
                        }
                        return out;
                    });
                    assert.deepEqual(outside, [], `${example} at ${width}x${height}`);
                }
                await own.close();
            }
        });

        test("a touch screen is told to drag and pinch, and dragging and pinching move the picture", { skip: name !== "chromium" && "touch is emulated through chromium's DevTools protocol" }, async () => {
            const own = await browser.newPage();
            await own.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
            await own.goto(pathToFileURL(page).href);
            await choose([file("benzene.F05", readFileSync(join(examples, "benzene", "F05")))], own);
            assert.match(await own.$eval(".tools", (t) => t.textContent), /Drag to turn it, pinch to zoom/);
            assert.doesNotMatch(await own.$eval(".tools", (t) => t.textContent), /Arrow keys/);
            await drawn(own);
            await own.$eval("#viewer", (v) => v.scrollIntoView());
            const box = await (await own.$("#viewer canvas")).boundingBox();
            const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
            const view = () => own.$eval("#viewer", (v) => v.viewer.getView());
            const session = await own.createCDPSession();
            const touch = (type, points) => session.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([px, py], id) => ({ x: px, y: py, id })) });
            const before = await view();
            await touch("touchStart", [[x, y]]);
            await touch("touchMove", [[x + 60, y + 20]]);
            await touch("touchEnd", []);
            const turned = await view();
            assert.notDeepEqual(turned.slice(4), before.slice(4), "a drag did not turn the molecule");
            await touch("touchStart", [[x - 20, y], [x + 20, y]]);
            await touch("touchMove", [[x - 90, y], [x + 90, y]]);
            await touch("touchEnd", []);
            const pinched = await view();
            await own.close();
            assert.notEqual(pinched[3], turned[3], "a pinch did not zoom");
        });

        test("the page's thread goes on while a 200 MB file converts, and a run is stopped by Remove", async () => {
            const big = file("big200.F05", Buffer.alloc(200 << 20, "y".repeat(79) + "\n"));
            // A beat on the page's thread, from before the file is chosen to
            // the end of its run: how many beats came while it ran (how
            // long they wait is bench/page.mjs's figure).
            await tab.evaluate(() => {
                const beat = { during: 0, stop: false };
                globalThis.beat = beat;
                const tick = () => {
                    beat.during += document.querySelector(".entry[data-state=running]") ? 1 : 0;
                    if (!beat.stop) {
                        setTimeout(tick, 0);
                    }
                };
                tick();
            });
            const [entry] = await choose([big]);
            const beat = await tab.evaluate(() => {
                globalThis.beat.stop = true;
                return globalThis.beat;
            });
            assert.equal(entry.state, "failed");
            assert.equal(entry.messages, nativeMessages(readFileSync(big)).replaceAll("\r\n", "\n"));
            assert.ok(beat.during > 0, "no beat while the file converted");
            // Removed while it runs, the entry goes at once and its Worker
            // with it.
            const count = await tab.evaluate(() => document.querySelectorAll(".entry").length);
            await (await tab.$("#file")).uploadFile(big);
            await tab.waitForFunction((n) => document.querySelectorAll(".entry").length > n && document.body.dataset.running === "1", { polling: 20 }, count);
            await tab.$eval(".entry .remove", (b) => b.click());
            assert.equal(await tab.evaluate(() => document.body.dataset.running), "0");
            assert.equal(await tab.evaluate(() => document.querySelectorAll(".entry").length), count);
            rmSync(big);
        });

        test("a file no conversion can use is refused before it is read whole", async () => {
            const cases = [
                { name: "huge.xyz", bytes: Buffer.alloc((64 << 20) + 1, "H 0 0 0\n"), status: /^Not read: huge\.xyz is over 64 MiB, far more than an XYZ of 999 atoms/ },
            ];
            for (const c of cases) {
                const [entry] = await choose([file(c.name, c.bytes)]);
                assert.equal(entry.state, "failed", c.name);
                assert.match(entry.status, c.status, c.name);
                assert.equal(entry.download, null, c.name);
                assert.equal(entry.f05, null, c.name);
            }
            assert.match(await tab.$eval("#limits", (l) => l.textContent), /^The page reads files of up to 256 MiB, and a \.xyz file of up to 64 MiB/);
        });

        test("an older result of one 100 MB line is compared, shown in a bounded form", async () => {
            const older = file("water.F01.F05", Buffer.alloc(100 << 20, "9"));
            const [entry] = await choose([file("water.F05", WATER), older]);
            rmSync(older);
            assert.match(entry.comparison, /^line 1 differs: /);
            const header = WATER_RESULT.toString("latin1").split("\r\n")[0];
            assert.match(entry.comparison, new RegExp(`Line 1 of the older file is 104,857,600 characters long; the new one is ${header.length}\\.`));
            const shown = await tab.$eval(".entry .comparison pre", (p) => p.textContent.split("\n"));
            assert.equal(shown[0], header);
            assert.equal(shown[1], `${"9".repeat(80)}…`);
            // What differs is marked column for column: all of the old line
            // that is shown.
            assert.equal(entry.marked.join("").length, header.length + 80);
        });

        test("an atom whose coordinates do not fit the table is named, and the label counts what is drawn", async () => {
            // Atom 1's x is 50000 bohr: past the table's column, asterisks.
            const far = WATER.toString("latin1").replace("    0.0000000000D+00    0.0000000000D+00    0.2253725265D+00",
                "    0.5000000000D+05    0.0000000000D+00    0.2253725265D+00");
            assert.notEqual(far, WATER.toString("latin1"));
            const [entry] = await choose([file("far.F05", Buffer.from(far, "latin1"))]);
            assert.equal(entry.state, "done");
            assert.match(entry.result, /\*{5}/);
            assert.equal(await tab.$eval("#undrawn", (u) => u.textContent), "atom 1 (O) is not drawn: its coordinates do not fit the table");
            await drawn(tab);
            assert.equal(await tab.$eval("#viewer", (v) => v.getAttribute("aria-label")), "Molecule H2O, 2 of its 3 atoms drawn");
            // Another molecule shown, the words go.
            await choose([file("water.F05", WATER)]);
            assert.equal(await tab.$eval("#undrawn", (u) => u.textContent), "");
        });

        test("what is an XYZ is what xyz2f05 says, and a file of no kind the page reads is told so", async () => {
            const cases = [
                // An extra column, and a hexadecimal number.
                { name: "charges.txt", text: "2\ntitle\nO 0 0 0 -0.8\nH 0 0.76 -0.47 0.4\n", hint: true },
                { name: "hex.txt", text: "O 0x0p0 0 0\n", hint: true },
                { name: "water.pdb", text: "ATOM      1  O   HOH A   1       0.000   0.000   0.117  1.00  0.00           O\nEND\n", hint: true },
                { name: "water.sdf", text: "\n  x\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.1173 O   0  0\nM  END\n$$$$\n", hint: true },
                { name: "water.F05", text: WATER.toString("latin1").replace("0.1442312738D+01", "0.14423I2738D+01"), hint: false },
            ];
            for (const c of cases) {
                const expected = writerResult(c.name, c.text);
                const [entry] = await choose([file(c.name, c.text)]);
                if (expected === null) {
                    assert.equal(entry.f05, null, c.name);
                    assert.doesNotMatch(entry.exit, /xyz2f05/, c.name);
                    // Of no kind it reads, or an F05 that fails.
                    assert.equal(/^No coordinates found: this is neither/.test(entry.status), c.hint, c.name);
                    assert.match(entry.hint, c.hint ? /^The page reads an F05/ : /^The program's line below/, c.name);
                } else {
                    assert.deepEqual(await downloaded(entry.f05), expected, c.name);
                    assert.match(entry.status, /^Converted from the XYZ: /, c.name);
                    assert.match(entry.exit, /^xyz2f05 made it an F05\. crd2f01's exit status 0/, c.name);
                    // What it warns of (a column left out) is told first.
                    const { err } = writerRun(c.name, c.text);
                    assert.ok((entry.messages ?? "").startsWith(err), `${c.name}: ${entry.messages} without ${err}`);
                }
            }
            // The cases hold both answers of xyz2f05 as it is now.
            const answers = new Set(cases.map((c) => writerResult(c.name, c.text) === null));
            assert.equal(answers.size, 2);
        });

        test("the page's own policy is in force: no violation, no request, nothing on the console", async () => {
            const own = await browser.newPage();
            const seen = [];
            own.on("request", (request) => /^(file|data|blob):/.test(request.url()) || seen.push(`request ${request.url()}`));
            own.on("console", (message) => seen.push(`console ${message.text()}`));
            own.on("pageerror", (error) => seen.push(`error ${error.message}`));
            await own.evaluateOnNewDocument(() => document.addEventListener("securitypolicyviolation",
                (event) => console.error(`violation ${event.violatedDirective} ${event.blockedURI}`)));
            await own.goto(pathToFileURL(page).href);
            assert.match(await own.$eval("meta[http-equiv=Content-Security-Policy]", (m) => m.content), /default-src 'none'/);
            // A second file and a removal too: a picture hidden and shown
            // again must not be drawn at no size.
            await choose([file("benzene.F05", readFileSync(join(examples, "benzene", "F05")))], own);
            await own.$eval(".entry .remove", (b) => b.click());
            await frames(own);
            const [entry] = await choose([file("water.F05", WATER)], own);
            assert.equal(entry.state, "done", entry.status);
            await drawn(own);
            await own.click("#symbols");
            await own.focus("#viewer");
            await own.keyboard.press("ArrowLeft");
            await own.click(".entry .result .row");
            await frames(own);
            await own.close();
            assert.deepEqual(seen, []);
        });
    });
}

// What crd2f01 on the command line prints for `source`.
function nativeMessages(source) {
    const directory = mkdtempSync(join(scratch, "native-"));
    writeFileSync(join(directory, "F05"), source);
    try {
        return execFileSync(native, { cwd: directory, stdio: ["ignore", "pipe", "pipe"] }).toString("latin1");
    } catch (e) {
        return e.stdout.toString("latin1") + e.stderr.toString("latin1");
    }
}
