// How the viewer's drawings reach the screen. The viewer draws the scene
// into a buffer of its own, copies that onto a canvas off the page, and
// hands the picture to the canvas on it. Where a processor draws
// (software WebGL), it draws everything in turn, the browser's own frames
// too: a drawing of many atoms takes it a tenth of a second and more, and
// the frame that would show a new table waits behind the whole of it, as
// every frame waits behind a picture handed on before it is drawn.
//
// So every drawing the viewer makes (of a new molecule, a picked atom, a
// turn of the mouse) is made a band of rows at a time, each band once the
// one before is done and as large as the bands before show can be drawn
// in a frame's time. The viewer's buffer keeps what the bands before
// drew; the last band copies it whole, and that picture is handed on once
// it is drawn. A drawing asked for while one is made starts again from
// its first band, and a picture of a scene gone is never shown.

const BAND_MS = 16; // the time a band should take to draw
const FIRST_BANDS = 16; // nothing measured yet: the first band's part of the whole
const MOST_BANDS = 64; // the least band is this part of the rows
const POLL_MS = 4;

export class Painter {
    // `onBusy(busy)` hears when a drawing begins and when the last one's
    // picture is on the screen.
    constructor(onBusy) {
        this.onBusy = onBusy;
        this.viewer = null;
        this.renderer = null; // the viewer's renderer whose drawings are made here
        this.gl = null;
        this.costs = null;
        this.handOn = null;
        this.waiting = null; // the last band sent: { fence, bitmap, close, cost, at }
        this.drawing = null; // the drawing in hand: { prefix, row, fb, viewport }
        this.band = null; // while a band is drawn: { last, sent }
        this.speed = null; // cost drawn a millisecond, as the bands so far show
        this.polling = false;
        this.told = false; // what onBusy was last told
    }

    get busy() {
        return this.waiting !== null || this.drawing !== null;
    }

    // From now on `viewer`'s drawings are made here; `costs()` gives what
    // drawing each row of the scene's picture costs, bottom row first (a
    // row of pixels of the viewer's buffer), or null for a scene of
    // nothing to speak of, drawn at once. Called again for each molecule:
    // a renderer the viewer makes anew (after a lost context) is taken on
    // too. A viewer that draws on the page's canvas itself, or a context
    // with no fences, draws and shows each picture at once, as it would.
    watch(viewer, costs) {
        const renderer = viewer.getRenderer();
        const gl = renderer.getContext();
        const shown = viewer.getCanvas().getContext("bitmaprenderer");
        if (renderer === this.renderer || shown === null || typeof gl?.fenceSync !== "function") {
            return;
        }
        this.drop();
        this.drawing = null;
        Object.assign(this, { viewer, renderer, gl, costs, speed: null });
        this.handOn = shown.transferFromImageBitmap.bind(shown);
        shown.transferFromImageBitmap = (bitmap) => this.sent(bitmap);
        const render = renderer.render;
        renderer.render = (scene, camera) => {
            if (this.band !== null) {
                render.call(renderer, scene, camera);
                return;
            }
            // The viewer reads its projection back at once (the page too,
            // to fit the first view): it is taken now, as the viewer's
            // drawing would, and the scene drawn after.
            scene.updateMatrixWorld();
            camera.updateMatrixWorld();
            camera.matrixWorldInverse.getInverse(camera.matrixWorld);
            this.stop();
            this.drawing = { prefix: null, row: 0, fb: null, viewport: null };
            this.tell(true);
            this.poll();
        };
    }

    // A new molecule: what its bands cost is measured anew.
    forget() {
        this.speed = null;
    }

    // The drawing in hand is of a scene gone: no more of its bands, and a
    // picture still waiting is never shown (but waited for, so that one
    // drawing is made at a time).
    stop() {
        this.drawing = null;
        if (this.waiting?.bitmap) {
            this.waiting.close();
            this.waiting.bitmap = null;
        }
    }

    // A picture from the viewer: the last band's kept to be handed on
    // once drawn, another band's dropped at once.
    sent(bitmap) {
        const close = bitmap.close.bind(bitmap);
        bitmap.close = () => {}; // the viewer closes it as soon as it has handed it on
        const shown = this.band?.last ?? true;
        if (this.band === null) {
            this.drawing = null; // drawn some other way, whole
        } else {
            this.band.sent = true;
        }
        if (!shown) {
            close();
        }
        this.drop();
        const gl = this.gl;
        this.waiting = { fence: gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0), bitmap: shown ? bitmap : null,
            close: shown ? close : null, cost: 0, at: performance.now() };
        gl.flush();
        this.tell(true);
        this.poll();
    }

    // Draws the drawing's next band, measured by the viewer's drawing
    // itself (which also makes the model's spheres and sticks first).
    step() {
        const d = this.drawing;
        const { viewer, renderer, gl } = this;
        if (viewer.getRenderer() !== renderer) {
            this.drawing = null; // a renderer made anew: it draws as it would
            viewer.render();
            return;
        }
        if (d.row === 0 && d.fb === null) {
            const costs = this.costs();
            if (costs !== null) {
                d.prefix = new Float64Array(costs.length + 1);
                costs.forEach((c, k) => {
                    d.prefix[k + 1] = d.prefix[k] + c;
                });
            }
        }
        if (d.prefix === null) {
            this.drawing = null;
            this.band = { last: true, sent: false };
            try {
                viewer.render();
            } finally {
                this.band = null;
            }
            return;
        }
        const rows = d.prefix.length - 1;
        const budget = this.speed === null ? d.prefix[rows] / FIRST_BANDS : this.speed * BAND_MS;
        let end = Math.min(rows, d.row + Math.ceil(rows / MOST_BANDS));
        while (end < rows && d.prefix[end + 1] - d.prefix[d.row] <= budget) {
            ++end;
        }
        const [from, height, last] = [d.row, end - d.row, end === rows];
        const { setFrameBuffer, renderFrameBuffertoScreen } = renderer;
        // The first band takes the buffer anew, as the viewer does for each
        // drawing; the others draw on it as it is. Each band draws only its
        // rows there; the last one copies the whole buffer to the picture,
        // the others nothing.
        renderer.setFrameBuffer = function () {
            if (d.fb === null) {
                setFrameBuffer.call(this);
                d.fb = gl.getParameter(gl.FRAMEBUFFER_BINDING);
                d.viewport = gl.getParameter(gl.VIEWPORT);
            } else {
                gl.viewport(...d.viewport);
                gl.bindFramebuffer(gl.FRAMEBUFFER, d.fb);
            }
            gl.scissor(0, from, d.viewport[2], height);
        };
        renderer.renderFrameBuffertoScreen = function () {
            if (last) {
                gl.scissor(0, 0, d.viewport[2], d.viewport[3]);
                renderFrameBuffertoScreen.call(this);
            } else {
                gl.bindFramebuffer(gl.FRAMEBUFFER, null);
                gl.scissor(0, 0, 0, 0);
            }
        };
        this.band = { last, sent: false };
        let sent = false;
        try {
            viewer.render();
        } finally {
            Object.assign(renderer, { setFrameBuffer, renderFrameBuffertoScreen });
            sent = this.band.sent;
            this.band = null;
        }
        if (this.drawing !== d) {
            return; // asked again as it drew
        }
        if (!sent || d.viewport[3] !== rows) {
            // Nothing drawn (a lost context), or a buffer of another size
            // than the rows measured: drawn whole, in one band.
            d.prefix = null;
            if (!sent) {
                this.drawing = null;
            }
            return;
        }
        this.waiting.cost = d.prefix[end] - d.prefix[from];
        d.row = end;
        if (last) {
            this.drawing = null;
        }
    }

    // Until nothing is left to draw: the waiting picture handed on once
    // drawn, then the next band drawn.
    poll() {
        if (this.polling) {
            return;
        }
        this.polling = true;
        const check = () => {
            const w = this.waiting;
            const gl = this.gl;
            if (w !== null) {
                if (gl.isContextLost()) {
                    this.drop(); // nothing of it is left to show
                    this.drawing = null;
                } else if (gl.getSyncParameter(w.fence, gl.SYNC_STATUS) === gl.SIGNALED) {
                    gl.deleteSync(w.fence);
                    this.waiting = null;
                    if (w.bitmap !== null) {
                        this.handOn(w.bitmap);
                        w.close();
                    }
                    if (w.cost > 0) {
                        // No band is measured as quicker than a poll.
                        const speed = w.cost / Math.max(POLL_MS, performance.now() - w.at);
                        this.speed = Math.min(speed, (this.speed ?? speed) * 4);
                    }
                } else {
                    setTimeout(check, POLL_MS);
                    return;
                }
            }
            if (this.drawing !== null) {
                try {
                    this.step();
                } catch (error) {
                    this.drawing = null; // not drawn again and again
                    setTimeout(check, POLL_MS);
                    throw error;
                }
            }
            if (this.waiting !== null || this.drawing !== null) {
                setTimeout(check, POLL_MS);
                return;
            }
            this.polling = false;
            this.tell(false);
        };
        setTimeout(check, POLL_MS);
    }

    tell(busy) {
        if (busy !== this.told) {
            this.told = busy;
            this.onBusy(busy);
        }
    }

    drop() {
        const w = this.waiting;
        if (w !== null) {
            this.waiting = null;
            if (!this.gl.isContextLost()) {
                this.gl.deleteSync(w.fence);
            }
            w.close?.();
        }
    }
}
