// Geometry shared between graphics that draw the same thing, and the teardown that frees what a graphic owns.
//
// A graphic keeps its tessellated vertices twice in the page (as plain arrays and in its draw buffers) and, once
// it has enough vertices to be drawn on its own, a buffer pair of its own on the GPU side: tens of kilobytes for
// an ellipse or an ink stroke. Boards repeat shapes (one size and style for a whole grid of boxes, the same arrow
// between each pair), so graphics drawing the same geometry take one context, keyed by everything that shapes it,
// counted by the graphics using it and destroyed with the last of them.

import { type Container, Graphics, GraphicsContext } from "pixi.js";

interface Shared {
  context: GraphicsContext;
  users: number;
}

const byKey = new Map<string, Shared>();
const keyOfContext = new WeakMap<GraphicsContext, string>();

/** Number of shared geometries alive (for tests and diagnostics). */
export function sharedGeometryCount(): number {
  return byKey.size;
}

function release(key: string): void {
  const shared = byKey.get(key);
  if (!shared || --shared.users > 0) return;
  byKey.delete(key);
  shared.context.destroy();
}

/**
 * Makes `g` show the geometry named by `key`, drawn by `draw` into a fresh context only when no graphic shows it
 * yet. The key must name everything `draw` depends on. The graphic gives its previous shared geometry back, and
 * this one when it is destroyed.
 */
export function showShared(g: Graphics, key: string, draw: (context: GraphicsContext) => void): void {
  const previous = keyOfContext.get(g.context);
  if (previous === key) return;
  let shared = byKey.get(key);
  if (!shared) {
    const context = new GraphicsContext();
    draw(context);
    shared = { context, users: 0 };
    byKey.set(key, shared);
    keyOfContext.set(context, key);
  }
  shared.users++;
  if (previous === undefined) g.once("destroyed", () => void releaseCurrent(g));
  else release(previous);
  g.context = shared.context;
  ownerKeys.set(g, key);
  dropOwnContext(g);
}

/**
 * A graphic made without a context gets an empty one of its own, which it keeps for as long as it lives although
 * it draws a shared one: a kilobyte for each of tens of thousands of nodes on a large board.
 */
function dropOwnContext(g: Graphics): void {
  // PixiJS 8 keeps the context a graphic made for itself in `_ownedContext`; revisit when upgrading PixiJS.
  const owner = g as unknown as { _ownedContext: GraphicsContext | null };
  const own = owner._ownedContext;
  if (!own || own === g.context) return;
  owner._ownedContext = null;
  own.destroy();
}

/** The key each graphic holds now: a graphic may swap geometries many times but is released once. */
const ownerKeys = new WeakMap<Graphics, string>();

function releaseCurrent(g: Graphics): void {
  const key = ownerKeys.get(g);
  if (key === undefined) return;
  ownerKeys.delete(g);
  release(key);
}

/**
 * What a graphic made to show a shared geometry holds until it is given one, instead of an empty context of its
 * own that it would make, drop and leave as garbage: one for each node built. Never drawn into, never destroyed.
 */
const UNSHOWN = new GraphicsContext();

/** A graphic about to be given a shared geometry (see showShared). */
export function graphicForShared(): Graphics {
  return new Graphics(UNSHOWN);
}

/** A graphic showing the shared geometry named by `key` (see showShared). */
export function sharedGraphic(key: string, draw: (context: GraphicsContext) => void, label?: string): Graphics {
  const g = graphicForShared();
  if (label) g.label = label;
  showShared(g, key, draw);
  return g;
}

/** Whether the graphic draws a shared geometry. */
export function isShared(g: Graphics): boolean {
  return keyOfContext.has(g.context);
}

/** A listener as PixiJS's event emitter keeps it: one record, or an array once there are several. */
interface Listener {
  context: unknown;
}
type ListenerTable = Record<string, Listener | Listener[] | undefined>;

/**
 * Takes the graphics under `roots` off the shared geometries they listen to, in one pass per geometry, for trees
 * about to be destroyed. Every graphic showing a shared geometry listens to it, and the emitter takes a listener
 * off by copying all the others: destroying the users of a geometry one by one costs the square of their number,
 * and the roots of a replaced 20,000-node board, where a quarter of the nodes share each geometry, took many
 * minutes to go while they held their memory. Once taken off, each is destroyed at the cost of its own objects.
 * The trees must not be drawn again: their graphics no longer hear a change of their geometry.
 */
export function detachFromShared(roots: Iterable<Container>): void {
  const leaving = new Map<GraphicsContext, Set<Graphics>>();
  const walk = (c: Container) => {
    if (c instanceof Graphics && c.context && isShared(c)) {
      let set = leaving.get(c.context);
      if (!set) leaving.set(c.context, (set = new Set()));
      set.add(c);
    }
    for (const child of c.children) walk(child);
  };
  for (const root of roots) walk(root);
  for (const [context, graphics] of leaving) {
    // PixiJS 8 keeps its emitter's listeners in `_events`; revisit when upgrading PixiJS.
    const table = (context as unknown as { _events: ListenerTable })._events;
    for (const event of ["update", "unload"] as const) {
      const entry = table[event];
      if (!entry) continue;
      const list = Array.isArray(entry) ? entry : [entry];
      const kept = list.filter((l) => !graphics.has(l.context as Graphics));
      if (kept.length === list.length) continue;
      if (kept.length === 0) context.removeAllListeners(event);
      else table[event] = kept.length === 1 ? kept[0] : kept;
    }
  }
}

/** The events a graphic listens to on its context (PixiJS 8). */
const CONTEXT_EVENTS = ["update", "unload"] as const;

/**
 * Takes a graphic about to be destroyed off the shared geometry it listens to, taking its listeners out of the
 * lists in place. The emitter would make a copy of every other listener of the geometry for each event, whether the
 * graphic was among them or not: handing the nodes of a view over to another form, on a board where thousands of
 * nodes share each geometry, left megabytes of copies. The graphic is left without a context, as its destruction
 * would leave it. A graphic that is the lone listener is left to its destruction, which takes it off for nothing.
 * Never during an emit of the geometry's own events (nothing destroys trees from those).
 */
function leaveShared(g: Graphics): void {
  // PixiJS 8 keeps its emitter's listeners in `_events` and a graphic's context in `_context`; revisit when
  // upgrading PixiJS.
  const table = (g.context as unknown as { _events: ListenerTable })._events;
  const at: number[] = [];
  for (const event of CONTEXT_EVENTS) {
    const list = table[event];
    if (!Array.isArray(list) || list.length < 2) return;
    let i = 0;
    while (i < list.length && list[i].context !== g) i++;
    if (i === list.length) return;
    at.push(i);
  }
  CONTEXT_EVENTS.forEach((event, k) => void (table[event] as Listener[]).splice(at[k], 1));
  (g as unknown as { _context: GraphicsContext | null })._context = null;
}

/**
 * Destroys a display tree with the geometry its graphics own. PixiJS destroys a graphic's own context only when
 * it is destroyed without options, so a tree destroyed with its children would leave every context's vertices
 * and buffers behind until its texture collection notices them, a minute later at the soonest and never on a
 * board that is not being drawn. Shared geometry is given back instead.
 */
export function destroyTree(obj: Container): void {
  const owned: GraphicsContext[] = [];
  const walk = (c: Container) => {
    if (c instanceof Graphics && c.context) {
      if (isShared(c)) leaveShared(c);
      else if (c.context !== UNSHOWN) owned.push(c.context);
    }
    for (const child of c.children) walk(child);
  };
  walk(obj);
  obj.destroy({ children: true });
  for (const context of owned) context.destroy();
}
