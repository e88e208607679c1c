// Meshes whose vertices carry their own colour, drawn by a shader that interpolates that colour alone.
//
// PixiJS's own mesh shader hands the rasterizer two values to interpolate, a texture coordinate and a tint, and
// reads a texture for every pixel. The software GL driver keeps the set-up of every interpolated value of every
// triangle in memory until the frame is drawn: on a dense board seen whole (hundreds of thousands of triangles a
// frame) a second value was about a fifth of what the driver held for the frame, and the heap it grew into stays
// resident. One colour per vertex, four bytes, also spares a palette texture per mesh and a texture read per pixel.

import { Geometry, GlProgram, Shader } from "pixi.js";

// GLSL in PixiJS's own dialect (no version line: PixiJS makes it run on either WebGL), its matrices and uniforms
// named as its mesh shader names them, so its global and per-mesh uniforms reach it unchanged.
const vertex = `
in vec2 aPosition;
in vec4 aColor;

out vec4 vColor;

uniform mat3 uProjectionMatrix;
uniform mat3 uWorldTransformMatrix;
uniform vec4 uWorldColorAlpha;
uniform vec2 uResolution;
uniform mat3 uTransformMatrix;
uniform vec4 uColor;
uniform float uRound;

void main(void) {
    mat3 modelViewProjectionMatrix = uProjectionMatrix * uWorldTransformMatrix * uTransformMatrix;
    gl_Position = vec4((modelViewProjectionMatrix * vec3(aPosition, 1.0)).xy, 0.0, 1.0);
    vColor = aColor * uColor * uWorldColorAlpha;
    if (uRound == 1.) {
        gl_Position.xy = (floor(((gl_Position.xy * 0.5 + 0.5) * uResolution) + 0.5) / uResolution) * 2.0 - 1.0;
    }
}
`;

const fragment = `
in vec4 vColor;

out vec4 finalColor;

void main(void) {
    finalColor = vColor;
}
`;

let shared: Shader | null = null;

/** The one shader every colour mesh draws with: it holds no resource of a mesh's own. */
export function colourMeshShader(): Shader {
  shared ??= new Shader({ glProgram: GlProgram.from({ name: "nookpane-colour-mesh", vertex, fragment }), resources: {} });
  return shared;
}

/** An opaque RGB colour (0xRRGGBB) as the four bytes of a vertex colour, read as one little-endian 32-bit word. */
export function vertexColour(rgb: number): number {
  return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
}

/** The RGB colour (0xRRGGBB) of a vertex colour word. */
export function rgbOfVertexColour(word: number): number {
  return ((word & 0xff) << 16) | (word & 0xff00) | ((word >>> 16) & 0xff);
}

/**
 * Geometry of positions (two floats a vertex), colours (one vertexColour word a vertex) and triangles. Indices take
 * two bytes where the vertices allow: PixiJS draws such a buffer as two-byte indices, though its types name four.
 */
export function colourGeometry(positions: Float32Array, colours: Uint32Array, indices: Uint16Array | Uint32Array): Geometry {
  return new Geometry({
    attributes: {
      aPosition: { buffer: positions, format: "float32x2" },
      aColor: { buffer: new Uint8Array(colours.buffer, colours.byteOffset, colours.byteLength), format: "unorm8x4" },
    },
    indexBuffer: indices as Uint32Array,
  });
}

/** The colour words of a colour geometry's vertices (the same memory as its buffer's data). */
export function geometryColours(geometry: Geometry): Uint32Array {
  const bytes = geometry.getBuffer("aColor").data as Uint8Array;
  return new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
}
