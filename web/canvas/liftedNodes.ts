// Nodes lifted above the board's picture while they move.
//
// Seen whole, the content layer is drawn from one picture (see farPicture), and any change inside the layer drops
// it: a drag there would draw every node of the board each frame for the few that move. So the display objects of
// nodes edited in place while the picture is shown (their roots, or run meshes holding those nodes alone) are lifted
// off the root stack onto a layer of their own drawn right above the content layer, a stand-in keeping each one's
// place on the stack; the picture is retaken once without them, and every frame after draws that picture and the
// lifted nodes alone. Drawn above the layer, lifted nodes are drawn above every node: the scene sync lifts them only
// while nothing drawn after them in the draw order meets what they draw, and puts them back otherwise. Put back
// once they rest, they are in their places again and the picture is retaken with them.
//
// The lifted layer must have the content layer's transform: the renderer copies it every frame.

import { Container } from "pixi.js";
import type { Bounds } from "../board/types";
import type { RootStack } from "./rootStack";

export const LIFT_STAND_IN = "nookpane-lift-stand-in";

/** Frames without an edit of the lifted nodes, outside a gesture, before they are put back. */
export const LIFT_REST_FRAMES = 2;

export interface LiftedNodes {
  /** The layer the lifted objects are drawn on, in stacking order. */
  layer: Container;
  /**
   * Lifts each object off the stack (one already lifted stays). False when one is not on the stack: those before
   * it stay lifted.
   */
  lift(objects: readonly Container[]): boolean;
  isLifted(object: Container): boolean;
  /** The stand-in holding a lifted object's place on the stack, or the object itself. */
  placeHolder(object: Container): Container;
  /**
   * Puts `by`, in order, where the lifted object `old` stands on the lifted layer (`by` may hold `old` again; those
   * destroyed are left out). False, changing nothing, when `old` is not lifted.
   */
  replace(old: Container, by: readonly Container[]): boolean;
  /** Takes a lifted object off the lifted layer for good. False when it is not lifted. */
  remove(object: Container): boolean;
  /** Puts every lifted object back in its place on the stack (those destroyed meanwhile are left out). */
  lowerAll(): void;
  /** Objects lifted now. */
  count(): number;
  /** Stand-ins on the stack now. */
  standIns(): number;
  /** The stack's roots with each stand-in replaced by the objects lifted from its place. */
  roots(): Container[];
  /** Counts the lifts and lowerings: each changes the content layer's roots and nothing else. */
  changes(): number;
  /**
   * World rectangles where the lifts and lowerings since `takeAreas` last ran changed what the content layer draws:
   * where a lifted object was drawn, where one put back is. Each run cut to lift its nodes is noted by the caller.
   */
  areas(): readonly Bounds[];
  noteArea(area: Bounds | null): void;
  /** Forgets the areas noted so far. */
  takeAreas(): void;
  /** Notes that the lifted nodes were edited in this frame. */
  edited(): void;
  /** Runs once a frame; returns the frames in a row, this one included, without an edit of the lifted nodes. */
  tick(): number;
}

/** World bounds of what a root or a run mesh on the stack draws (the stack's chunks are not moved), or null. */
export function worldBounds(object: Container): Bounds | null {
  const b = object.getLocalBounds();
  if (!(b.maxX >= b.minX && b.maxY >= b.minY)) return null;
  object.updateLocalTransform();
  const m = object.localTransform;
  const xs = [b.minX, b.maxX, b.minX, b.maxX];
  const ys = [b.minY, b.minY, b.maxY, b.maxY];
  const wx = xs.map((x, i) => m.a * x + m.c * ys[i] + m.tx);
  const wy = xs.map((x, i) => m.b * x + m.d * ys[i] + m.ty);
  return { minX: Math.min(...wx), minY: Math.min(...wy), maxX: Math.max(...wx), maxY: Math.max(...wy) };
}

export function createLiftedNodes(stack: RootStack, layer = new Container({ label: "nookpane-lifted-layer" })): LiftedNodes {
  /** The objects lifted from each stand-in's place, in stacking order. */
  const standIns = new Map<Container, Container[]>();
  const standInOf = new Map<Container, Container>();
  let changes = 0;
  let editedNow = false;
  let restFrames = 0;
  let areas: Bounds[] = [];
  const noteArea = (area: Bounds | null) => void (area && areas.push(area));

  /** Where a stand-in sits among the stack's roots: its chunk's place on the layer, then its own in the chunk. */
  function stackKey(standIn: Container): number {
    const chunk = standIn.parent;
    if (!chunk) return Infinity;
    return (chunk.parent ? chunk.parent.getChildIndex(chunk) : 0) * 1e6 + chunk.getChildIndex(standIn);
  }

  /** Puts the lifted layer's children in the order of their stand-ins on the stack. */
  function restack(): void {
    const ordered = [...standIns.entries()].sort((a, b) => stackKey(a[0]) - stackKey(b[0])).flatMap(([, objects]) => objects);
    if (ordered.length === layer.children.length && ordered.every((o, i) => layer.children[i] === o)) return;
    for (const o of ordered) layer.addChild(o);
  }

  function detach(object: Container): Container | null {
    const standIn = standInOf.get(object);
    if (!standIn) return null;
    standInOf.delete(object);
    const list = standIns.get(standIn)!;
    list.splice(list.indexOf(object), 1);
    if (object.parent === layer) layer.removeChild(object);
    return standIn;
  }

  return {
    layer,
    lift(objects) {
      let lifted = false;
      let all = true;
      for (const o of objects) {
        if (standInOf.has(o)) continue;
        const standIn = new Container({ label: LIFT_STAND_IN });
        standIn.visible = false;
        const drawn = worldBounds(o);
        if (!stack.replace(o, [standIn])) {
          standIn.destroy();
          all = false;
          break;
        }
        standIns.set(standIn, [o]);
        standInOf.set(o, standIn);
        layer.addChild(o);
        noteArea(drawn);
        lifted = true;
      }
      if (lifted) {
        changes++;
        restFrames = 0;
        restack();
      }
      return all;
    },
    isLifted: (o) => standInOf.has(o),
    placeHolder: (o) => standInOf.get(o) ?? o,
    replace(old, by) {
      const standIn = standInOf.get(old);
      if (!standIn) return false;
      const list = standIns.get(standIn)!;
      // `old` may have been destroyed meanwhile (a root handed over to its successor): its place in the list holds.
      const alive = by.filter((o) => !o.destroyed);
      list.splice(list.indexOf(old), 1, ...alive);
      standInOf.delete(old);
      if (old.parent === layer) layer.removeChild(old);
      for (const o of alive) standInOf.set(o, standIn);
      restack();
      return true;
    },
    remove: (o) => detach(o) !== null,
    lowerAll() {
      if (standIns.size === 0) return;
      for (const [standIn, objects] of standIns) {
        const back = objects.filter((o) => !o.destroyed && o.parent === layer);
        for (const o of back) {
          layer.removeChild(o);
          noteArea(worldBounds(o));
        }
        // A stand-in whose chunk went (the stack cleared) puts nothing back.
        stack.replace(standIn, back);
        standIn.destroy();
      }
      standIns.clear();
      standInOf.clear();
      changes++;
    },
    count: () => standInOf.size,
    standIns: () => standIns.size,
    roots: () => stack.roots().flatMap((r) => standIns.get(r) ?? [r]),
    changes: () => changes,
    areas: () => areas,
    noteArea,
    takeAreas() {
      areas = [];
    },
    edited() {
      editedNow = true;
    },
    tick() {
      restFrames = editedNow ? 0 : restFrames + 1;
      editedNow = false;
      return restFrames;
    },
  };
}
