// The page's one molecule viewer, made once and given each molecule in
// turn: a new viewer per file would keep every old one's buffers alive.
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
    // `element` holds the picture; `onPick(k)` hears of atom k picked in it.
    constructor(element, onPick) {
        this.element = element;
        this.onPick = onPick;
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
        if (this.viewer === null) {
            if (drawn.length === 0) {
                return;
            }
            if (!canDraw()) {
                this.element.textContent = "This browser cannot draw the molecule here: it has no WebGL.";
                return;
            }
            // A small molecule fills the picture too (the viewer's own
            // least distance for zoomTo is 5 angstrom).
            this.viewer = globalThis.$3Dmol.createViewer(this.element,
                { backgroundColor: "white", minimumZoomToDistance: 1.5 });
            this.element.viewer = this.viewer; // where the tests find the viewer's own projection
        }
        const v = this.viewer;
        v.removeAllModels();
        this.model = null;
        this.unlabel();
        if (drawn.length === 0) {
            return; // the picture is hidden: a canvas of no size is not drawn on
        }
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
        // Each step to the first view draws the scene (the viewer takes its
        // projection as it draws), but before the model is drawn (made into
        // spheres and sticks) by the render at the end: it alone draws the
        // molecule.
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
