// What the page costs: the time from choosing a 999-atom F05 to its entry
// ending (the run itself, in the entry's data-milliseconds, and the whole
// with reading, drawing and the table), and the JS heap, in headless
// chromium and firefox-esr.
//
//   node bench/page.mjs [build/web/crd2f01.html] [runs]
import { execFileSync } from "node:child_process";
import { mkdtempSync, statSync, writeFileSync } from "node:fs";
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
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

console.log(`${page}: ${Math.round(statSync(page).size / 1024)} KB; ${runs} runs of a 999-atom F05`);
for (const [name, options] of [
    ["chromium", { browser: "chrome", executablePath: "/usr/bin/chromium",
        args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])] }],
    ["firefox-esr", { browser: "firefox", executablePath: "/usr/bin/firefox-esr" }],
]) {
    const browser = await puppeteer.launch({ ...options, headless: true });
    const tab = await browser.newPage();
    const opened = performance.now();
    await tab.goto(pathToFileURL(page).href);
    const load = performance.now() - opened;
    const whole = [];
    const program = [];
    for (let k = 0; k < runs; ++k) {
        const started = performance.now();
        await (await tab.$("#file")).uploadFile(source);
        await tab.waitForFunction(() => document.querySelector(".entry")?.dataset.state === "done", { polling: "mutation" });
        whole.push(performance.now() - started);
        program.push(await tab.$eval(".entry", (e) => Number(e.dataset.milliseconds)));
        await tab.$eval(".entry .remove", (b) => b.click());
    }
    console.log(`${name}: page opened in ${load.toFixed(0)} ms; chosen to shown ${median(whole).toFixed(0)} ms` +
        ` (median), of which the run ${median(program)} ms`);
    await browser.close();
}
