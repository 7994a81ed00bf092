// The page in a real browser (Debian's chromium, headless, driven by
// puppeteer-core): every example converts to its committed bytes, a bad
// file shows its messages instead of a table, the molecule is drawn, and
// no request leaves the page.
//
//   CRD2F01_PAGE=crd2f01.html CRD2F01_NATIVE=crd2f01 node --test test/
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const here = resolve(import.meta.dirname, "..");
const examples = resolve(here, "../examples");
const page = resolve(process.env.CRD2F01_PAGE ?? join(here, "../build/web/crd2f01.html"));
const native = resolve(process.env.CRD2F01_NATIVE ?? join(here, "../build/ci/conversion/crd2f01"));
const chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";

let browser;
let tab;
const requests = [];
const scratch = mkdtempSync(join(tmpdir(), "crd2f01-page-"));

before(async () => {
    assert.ok(existsSync(page), `no page at ${page}: cmake --workflow --preset web`);
    const args = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox"); // chromium will not start as root with its sandbox
    }
    browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
        userDataDir: mkdtempSync(join(tmpdir(), "crd2f01-chromium-")) });
    tab = await browser.newPage();
    // Without the page's own policy, which would block a request before
    // it is seen: every request the code makes is counted.
    await tab.setBypassCSP(true);
    tab.on("request", (request) => requests.push(request.url()));
    await tab.goto(pathToFileURL(page).href);
});

after(async () => {
    await browser?.close();
    rmSync(scratch, { recursive: true, force: true });
});

// Chooses `bytes` as the F05 and waits until the page has shown its run.
async function convert(name, bytes) {
    const path = join(scratch, name);
    writeFileSync(path, bytes);
    const runs = await tab.evaluate(() => Number(document.body.dataset.runs ?? 0));
    const input = await tab.$("#file");
    await input.uploadFile(path);
    await tab.waitForFunction((n) => Number(document.body.dataset.runs ?? 0) > n, {}, runs);
    return tab.evaluate(() => ({
        status: document.getElementById("status").textContent,
        result: document.getElementById("result").hidden ? null : document.getElementById("result").textContent,
        messages: document.getElementById("messages").hidden ? null : document.getElementById("messages").textContent,
        href: document.getElementById("download").hidden ? null : document.getElementById("download").href,
        milliseconds: Number(document.body.dataset.convertedMs),
    }));
}

// The bytes behind the download link, read inside the page.
async function downloaded(href) {
    const bytes = await tab.evaluate(async (url) => Array.from(new Uint8Array(await (await fetch(url)).arrayBuffer())), href);
    return Buffer.from(bytes);
}

test("every example's download is its committed F01.F05, byte for byte", async () => {
    const names = readdirSync(examples).filter((n) => existsSync(join(examples, n, "F05")));
    assert.ok(names.length >= 3);
    for (const name of names) {
        const shown = await convert(`${name}.F05`, readFileSync(join(examples, name, "F05")));
        const expected = readFileSync(join(examples, name, "expected.F01.F05"));
        assert.ok(shown.href, `${name}: no download link`);
        assert.deepEqual(await downloaded(shown.href), expected, name);
        assert.equal(shown.result, expected.toString("latin1"), name);
        assert.equal(shown.messages, null, name);
        assert.match(shown.status, /Exit status 0/);
    }
});

test("a bad file shows its messages instead of a table, and no older table stays", async () => {
    await convert("water.F05", readFileSync(join(examples, "water", "F05")));
    const bad = readFileSync(join(examples, "water", "F05"), "latin1").replace("0.1442312738D+01", "0.14423I2738D+01");
    const shown = await convert("bad.F05", Buffer.from(bad, "latin1"));
    assert.equal(shown.result, null);
    assert.equal(shown.href, null);
    assert.match(shown.messages, /^\*\*\* Read Error \*\*\*\n\*\*\* Data Not Found \*\*\*\n/);
    assert.match(shown.messages, /crd2f01: F05:8: columns 21-40: "0\.14423I2738D\+01" is not a number/);
    assert.match(shown.status, /Exit status 1/);
    assert.equal(await tab.$eval("#viewer", (v) => v.children.length), 0);
});

test("the molecule is drawn, and 999 atoms convert as the native program converts them", async () => {
    // An XYZ of 999 atoms, made an F05 by the project's own writer.
    const xyz = ["999", " cluster"];
    for (let k = 0; k < 999; ++k) {
        const at = (v) => v.toFixed(6);
        xyz.push(`${1 + (k % 54)} ${at(Math.cos(k) * 5)} ${at(Math.sin(k * 1.3) * 5)} ${at((k % 97) * 0.11 - 5.3)}`);
    }
    const source = execFileSync(join(dirname(native), "..", "interchange", "xyz2f05"), { input: xyz.join("\n") + "\n" });
    const directory = mkdtempSync(join(scratch, "native-"));
    writeFileSync(join(directory, "F05"), source);
    execFileSync(native, { cwd: directory });
    const expected = readFileSync(join(directory, "F01.F05"));

    const blank = await (await tab.$("#viewer")).screenshot();
    const shown = await convert("cluster.F05", source);
    assert.deepEqual(await downloaded(shown.href), expected);
    await tab.waitForSelector("#viewer canvas");
    const drawn = await (await tab.$("#viewer")).screenshot();
    assert.notDeepEqual(drawn, blank);
    // A blank viewer compresses to almost nothing; 999 shaded atoms do not.
    assert.ok(drawn.length > 4 * blank.length, `viewer picture of ${drawn.length} bytes, blank ${blank.length}`);
    console.log(`999 atoms converted and drawn in ${shown.milliseconds} ms`);
});

test("no request leaves the page", () => {
    const outside = requests.filter((url) => !/^(file|data|blob):/.test(url));
    assert.deepEqual(outside, []);
});
