// Makes the one self-contained page: the WebAssembly programs, the viewer
// and the page's script and style, all inside crd2f01.html, so that it
// works opened from disk with no network at all.
//
//   node build.mjs NODE_MODULES LAYOUT.js CRD2F01.wasm XYZ2F05.wasm OUTPUT.html [EXAMPLE/F05...]
import { readFile, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [modules, layoutPath, programPath, writerPath, outputPath, ...examplePaths] = process.argv.slice(2);
if (!outputPath) {
    console.error("usage: node build.mjs NODE_MODULES LAYOUT.js CRD2F01.wasm XYZ2F05.wasm OUTPUT.html [EXAMPLE/F05...]");
    process.exit(2);
}
const { build } = createRequire(join(modules, "package.json"))("esbuild");

// An inline script ends at the first "</script" in any case of letters;
// in the scripts it can only stand inside a string or a regular
// expression, where "<\/" means the same.
const inline = (code) => code.replace(/<\/(script)/gi, "<\\/$1");

const bundled = async (entry) => (await build({
    entryPoints: [join(here, entry)],
    bundle: true,
    format: "iife",
    minify: true,
    write: false,
    target: "es2020",
    nodePaths: [modules],
    alias: { layout: layoutPath },
})).outputFiles[0].text;
const page = await bundled("page.js");
// The Worker's script, started from a blob of this text.
const worker = await bundled("worker.js");
const viewer = await readFile(join(modules, "3dmol/build/3Dmol-min.js"), "utf8");
const base64 = async (path) => (await readFile(path)).toString("base64");
const template = await readFile(join(here, "page.html"), "utf8");
const program = await base64(programPath);
const writer = await base64(writerPath);
// The examples the page offers, each F05 as it is committed, by the name
// of its folder.
const examples = {};
for (const path of examplePaths) {
    examples[basename(dirname(path))] = await base64(path);
}
const html = template
    .replace("@PROGRAM@", () => program)
    .replace("@WRITER@", () => writer)
    .replace("@WORKER@", () => inline(worker))
    .replace("@EXAMPLES@", () => JSON.stringify(examples))
    .replace("@VIEWER@", () => inline(viewer))
    .replace("@PAGE@", () => inline(page));
await writeFile(outputPath, html);
console.log(`wrote ${outputPath} (${Math.round(html.length / 1024)} KB)`);
