// The page's one molecule viewer, made once and given each molecule in
// turn: a new viewer per file would keep every old one's buffers alive.
import { Painter } from "./painter.js";
import { symbolOf } from "./table.js";

const BASE_STYLE = { stick: { radius: 0.12 }, sphere: { scale: 0.28 } };
const PICKED_STYLE = { stick: { radius: 0.12 }, sphere: { scale: 0.45, color: "#e07000" } };
const STEP = 15; // degrees a key turns the molecule

// Asked once, before the viewer is made: without WebGL it would fail and
// say so on the console.
let webgl = null;
function canDraw() {
    webgl ??= document.createElement("canvas").getContext("webgl") !== null;
    return webgl;
}

export class MoleculeView {
    // `element` holds the picture; `onPick(k)` hears of atom k picked in
    // it, `onBusy(busy)` of a picture drawing and of the last one shown.
    constructor(element, onPick, onBusy) {
        this.element = element;
        this.onPick = onPick;
        this.painter = new Painter(onBusy);
        this.viewer = null;
        this.rows = []; // drawn atom -> its row in the table
        this.atoms = [];
        this.home = null;
        this.model = null;
        this.symbols = false;
        this.labelled = false; // whether the viewer holds labels
        element.addEventListener("keydown", (event) => this.key(event));
    }

    // Shows `atoms` (in their principal frame, so the default view looks
    // along the smallest spread) with atom `picked` lit (-1: none),
    // described by `text` for those who cannot see the picture; an empty
    // list clears the viewer.
    show(atoms, text, picked) {
        const drawn = [];
        atoms.forEach((a, k) => {
            if (a.xyz.every(Number.isFinite)) {
                drawn.push(k);
            }
        });
        this.rows = drawn;
        this.atoms = atoms;
        this.element.setAttribute("aria-label", text);
        if (this.viewer === null && (drawn.length === 0 || !this.prepare())) {
            return;
        }
        const v = this.viewer;
        this.painter.watch(v, () => this.rowCosts());
        v.removeAllModels();
        this.model = null;
        this.unlabel();
        if (drawn.length === 0) {
            return; // the picture is hidden: a canvas of no size is not drawn on
        }
        this.painter.forget();
        const xyz = [`${drawn.length}`, ""];
        for (const k of drawn) {
            const [x, y, z] = atoms[k].xyz;
            xyz.push(`${symbolOf(atoms[k].z)} ${x} ${y} ${z}`);
        }
        const model = v.addModel(xyz.join("\n"), "xyz");
        this.model = model;
        this.style(picked);
        const drawnAtoms = model.selectedAtoms({});
        model.setClickable({}, true, (atom) => this.onPick(this.rows[drawnAtoms.indexOf(atom)]));
        // Each step to the first view asks the viewer to draw, before the
        // model is made into spheres and sticks (by the render at the end);
        // and only the last of the asks is drawn.
        v.resize(); // the picture may have been hidden since the last molecule
        v.zoomTo();
        this.fit();
        this.home = v.getView();
        this.labels();
        v.render();
    }

    // The atoms' style, atom `picked` lit (-1: none).
    style(picked) {
        this.viewer.setStyle({}, BASE_STYLE);
        const at = this.rows.indexOf(picked);
        if (at >= 0) {
            this.viewer.setStyle({ index: at }, PICKED_STYLE);
        }
    }

    // The viewer's own fit leaves the atoms' spheres out of its reckoning
    // and looks at a square: the view is drawn back until every sphere is
    // inside the picture, by the viewer's own projection (as it last drew,
    // or was asked to): at most twice, the second time only when the
    // perspective left a sphere out.
    fit() {
        for (let step = 0; step < 2; ++step) {
            const needed = this.spread() / 0.9;
            if (needed <= 1) {
                return;
            }
            this.viewer.zoom(1 / needed);
        }
    }

    // How far the farthest sphere's edge lies from the picture's middle,
    // as a part of the half width or height there is (1 at the edge).
    spread() {
        const v = this.viewer;
        const box = v.getCanvas().getBoundingClientRect();
        const [half_x, half_y] = [box.width / 2, box.height / 2];
        const offset = v.canvasOffset();
        const [middle_x, middle_y] = [offset.left + half_x, offset.top + half_y];
        let most = 0;
        for (const atom of this.model.selectedAtoms({})) {
            const r = this.model.getRadiusFromStyle(atom, BASE_STYLE.sphere);
            const [c, ...ends] = v.modelToScreen([{ x: atom.x, y: atom.y, z: atom.z },
                { x: atom.x + r, y: atom.y, z: atom.z }, { x: atom.x, y: atom.y + r, z: atom.z },
                { x: atom.x, y: atom.y, z: atom.z + r }]);
            const radius = Math.max(...ends.map((e) => Math.hypot(e.x - c.x, e.y - c.y)));
            most = Math.max(most, (Math.abs(c.x - middle_x) + radius) / half_x, (Math.abs(c.y - middle_y) + radius) / half_y);
        }
        return most;
    }

    // Makes the viewer, unless it is made (it takes a while: best before
    // a molecule is given, and before the picture first comes into view,
    // when it draws itself as it takes its size). Whether there is one.
    prepare() {
        if (this.viewer !== null) {
            return true;
        }
        if (!canDraw()) {
            this.element.textContent = "This browser cannot draw the molecule here: it has no WebGL.";
            return false;
        }
        // A small molecule fills the picture too (the viewer's own least
        // distance for zoomTo is 5 angstrom).
        this.viewer = globalThis.$3Dmol.createViewer(this.element,
            { backgroundColor: "white", minimumZoomToDistance: 1.5 });
        this.element.viewer = this.viewer; // where the tests find the viewer's own projection
        this.painter.watch(this.viewer, () => this.rowCosts());
        return true;
    }

    // What is being drawn is not wanted any more: a new molecule is coming.
    stop() {
        this.painter.stop();
    }

    // Whether a picture is still being drawn, not yet on the screen.
    get busy() {
        return this.painter.busy;
    }

    // What drawing each row of the picture costs, near enough: the area of
    // the spheres and sticks that cover it (in the viewer's own pixels,
    // bottom row first) and the row itself; null with no molecule.
    rowCosts() {
        const v = this.viewer;
        const canvas = v.getCanvas();
        const shown = canvas.getBoundingClientRect().height;
        if (this.model === null || shown === 0) {
            return null;
        }
        const [width, height] = [canvas.width, canvas.height];
        const scale = height / shown;
        const top = v.canvasOffset().top;
        const atoms = this.model.selectedAtoms({});
        const at = v.modelToScreen(atoms.map((a) => ({ x: a.x, y: a.y, z: a.z })));
        // Pixels to an angstrom, at the molecule's middle.
        const [mx, my, mz] = ["x", "y", "z"].map((c) => atoms.reduce((sum, a) => sum + a[c], 0) / atoms.length);
        const [m, ...ends] = v.modelToScreen([{ x: mx, y: my, z: mz }, { x: mx + 1, y: my, z: mz },
            { x: mx, y: my + 1, z: mz }, { x: mx, y: my, z: mz + 1 }]);
        const perAngstrom = scale * Math.max(...ends.map((e) => Math.hypot(e.x - m.x, e.y - m.y)));
        const added = new Float64Array(height + 1);
        const cover = (from, to, area) => { // rows from the top, in pixels
            const first = Math.max(0, Math.min(height - 1, Math.floor(from)));
            const end = Math.max(first + 1, Math.min(height, Math.ceil(to)));
            added[first] += area / (end - first);
            added[end] -= area / (end - first);
        };
        const stick = 2 * BASE_STYLE.stick.radius * perAngstrom;
        atoms.forEach((a, k) => {
            const y = (at[k].y - top) * scale;
            const r = this.model.getRadiusFromStyle(a, BASE_STYLE.sphere) * perAngstrom;
            cover(y - r, y + r, Math.PI * r * r);
            for (const b of a.bonds) {
                if (b > k) {
                    const yb = (at[b].y - top) * scale;
                    const length = Math.hypot((at[b].x - at[k].x) * scale, yb - y);
                    cover(Math.min(y, yb) - stick, Math.max(y, yb) + stick, (length + stick) * stick);
                }
            }
        });
        const costs = new Float64Array(height);
        let sum = 0;
        for (let row = 0; row < height; ++row) {
            sum += added[row];
            costs[height - 1 - row] = sum + width;
        }
        return costs;
    }

    // Lights atom k (a row of the table), or none for -1.
    pick(k) {
        if (this.viewer === null || this.rows.length === 0) {
            return;
        }
        this.style(k);
        this.viewer.render();
    }

    reset() {
        if (this.viewer !== null && this.rows.length > 0) {
            this.viewer.setView(this.home);
            this.viewer.render();
        }
    }

    showSymbols(on) {
        this.symbols = on;
        if (this.viewer !== null && this.rows.length > 0) {
            this.labels();
            this.viewer.render();
        }
    }

    // Taking labels away draws the scene: only when there are any.
    unlabel() {
        if (this.labelled) {
            this.viewer.removeAllLabels();
            this.labelled = false;
        }
    }

    labels() {
        const v = this.viewer;
        this.unlabel();
        if (!this.symbols) {
            return;
        }
        this.labelled = true;
        this.rows.forEach((k, at) => {
            const [x, y, z] = this.atoms[k].xyz;
            v.addLabel(symbolOf(this.atoms[k].z), {
                position: { x, y, z }, fontSize: 12, fontColor: "black", backgroundColor: "white",
                backgroundOpacity: 0.7, inFront: true, alignment: "center",
            }, { index: at });
        });
    }

    // Arrow keys turn the molecule, + and - zoom, Home goes back to the
    // first view.
    key(event) {
        if (this.viewer === null || this.rows.length === 0) {
            return;
        }
        const turns = { ArrowLeft: [-STEP, "y"], ArrowRight: [STEP, "y"], ArrowUp: [-STEP, "x"], ArrowDown: [STEP, "x"] };
        if (event.key in turns) {
            this.viewer.rotate(...turns[event.key]);
        } else if (event.key === "+" || event.key === "=") {
            this.viewer.zoom(1.2);
        } else if (event.key === "-") {
            this.viewer.zoom(1 / 1.2);
        } else if (event.key === "Home") {
            this.viewer.setView(this.home);
        } else {
            return;
        }
        event.preventDefault();
        this.viewer.render();
    }
}
