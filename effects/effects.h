// The visual effects: state records, creation and per-frame drawing. Every
// drawing operation takes the frame record first (the target, the clocks,
// the tables), then the effect's state, then its own arguments; none draws
// without a target.
#pragma once
#include <cstdint>

#include "gfx/draw.h"
#include "gfx/frame.h"
#include "gfx/surface.h"

// One particle; how x and y move is each effect's own.
struct Spark {
  float x;
  float y;  // rows from the bottom
  float vx;
  float vy;
  float decay;  // extra life loss at the next step, then cleared
  float life;
  uint32_t colour;
};

// ---- Shooting stars -------------------------------------------------------

struct FallingStar {
  float x;
  float y;
  float speed;  // 0.6, 0.8 or 1.0
  int32_t radius;
  int32_t active;
};

struct SparkBurst {
  Spark sparks[10];
  int32_t active;
};

struct ShootingStars {
  FallingStar* stars;
  SparkBurst bursts[25];
  uint32_t starCount;
  Rect bounds;
  Surface layer;
};

// Null for a size without pixels or when an allocation fails.
ShootingStars* CreateShootingStars(int32_t width, int32_t height);
// Releases the stars, the layer and the record (tests and tools).
void DestroyShootingStars(ShootingStars* state);
// Stars fall on ticks through the layer, which is overlaid onto the target
// every frame and faded on ticks; retireStars lets no star start again.
void DrawShootingStars(const Frame& frame, ShootingStars* state, int32_t retireStars);
void UpdateSparks(ShootingStars* state);

// ---- Rain-ripple grid -----------------------------------------------------

struct RainDrop {
  int32_t cellJ;
  int32_t cellI;
  float phase;
  int32_t rising;
  float spread;
  float strength;
  float rate;
  float delay;
};

// The grid's state: six drops, each placed again when its dent has gone.
struct RainDrops {
  RainDrop drops[6];
};

void PlaceRainDrop(RainDrop* drop);
// Depth of the six drops' dents at grid point (outer i, inner j): 0 where
// flat, negative in a dent.
float RainDentDepth(const RainDrops* rain, int32_t i, int32_t j);
// The ramp colour of a dent depth: blue when flat, white from -0.5 down.
uint32_t DentColour(float depth);
// The grid turning with the frame count, centred on the middle of a
// width x height picture (a little above it).
// The drops move on every call.
void DrawRippleGrid(const Frame& frame, RainDrops* rain, int32_t width, float focalLength,
                    int32_t height, float cameraDistance, int32_t raining);

// ---- Dotted cube ----------------------------------------------------------

// Tumbling with the frame count (the tables' rotations), centred on
// (width / 2, height / 2).
void DrawDotCube(const Frame& frame, int32_t width, float focalLength, int32_t height,
                 float cameraDistance, int32_t segments);

// ---- Flying starfield -----------------------------------------------------

struct Star3D {
  float x;
  float y;
  float z;
  float speed;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t unused;
};

struct Starfield3D {
  int32_t starCount;
  int32_t originX;
  int32_t originY;
  int32_t halfWidth;
  int32_t halfHeight;
  float wobbleLength;
  float* wobbleSin;
  float* wobbleCos;
  Surface layer;
  Star3D* stars;
  // Last projected screen position of each star, drawn on frames without a
  // tick.
  float* screenX;
  float* screenY;
};

// Null for a size smaller than 2 x 1 or when an allocation fails.
Starfield3D* CreateStarfield3D(int32_t width, int32_t height);
// Releases the arrays, tables, layer and record (tests and tools).
void DestroyStarfield3D(Starfield3D* state);
// Steps the stars on ticks (the whole tick count picks the wobble) and
// copies the layer over the whole target.
void DrawStarfield3D(const Frame& frame, Starfield3D* state);

// ---- Water reflection -----------------------------------------------------

// Mirrors everything above the bottom 150 rows of the target, squeezed and
// rippled by the whole tick count, into those rows and tints them blue.
void DrawWaterReflection(const Frame& frame);
// Horizontal shift of source row y at tick t.
int32_t WaterSway(uint32_t t, int32_t y);
// Vertical shift of column x at tick t.
int32_t WaterRipple(uint32_t t, int32_t x);

// ---- Shutters -------------------------------------------------------------

// Closes two black bands from the bottom and top edges by `steps` rows;
// *progress is the caller's count of closed rows minus one, -1 once closed.
void DrawShutters(const Frame& frame, uint32_t steps, int32_t* progress);

// ---- Ring tunnel ----------------------------------------------------------

// Forty rings of 32 balls flying out of the middle of a width x height
// picture; follows the frame count.
void DrawRingTunnel(const Frame& frame, int32_t width, int32_t height, float depthRange,
                    float swayAmplitude, float ringOffset, float focalLength);
// Colour of a ring at depth z for the given phase: a blend of two adjacent
// colours of the blue, green, yellow, red, white ramp.
uint32_t RingTunnelColour(float z, float depthRange, float phase);

// ---- Fireworks ------------------------------------------------------------

struct Rocket {
  float x;
  float y;
  uint32_t unused[2];
  float drag;
  float speed;
  uint32_t colour;
};

struct Explosion {
  int32_t active;
  int32_t falling;
  Spark particles[100];
  float colourIndex;
  uint32_t colours[2];
  uint32_t unused;
};

struct Fireworks {
  uint32_t rocketCount;
  Surface layer;
  Rocket** rockets;
  Explosion explosions[10];
};

// The state with its layer and seven launched rockets (heap), or null with
// nothing left allocated.
Fireworks* CreateFireworks(int32_t width, int32_t height);
// Releases everything CreateFireworks took; null is ignored.
void DestroyFireworks(Fireworks* state);
// Restarts a rocket below the picture; range is the layer's width - 25.
void LaunchRocket(Rocket* rocket, int32_t range);
// One frame: rockets and bursts step on ticks, the layer is overlaid onto
// the target every frame and faded on ticks.
void DrawFireworks(const Frame& frame, Fireworks* state);

// ---- Ball torus -----------------------------------------------------------

// 50 x 30 blue balls on a torus tumbling with the frame count (the tables'
// rotations), centred on (width / 2, height / 2).
void DrawBallTorus(const Frame& frame, int32_t width, float focalLength, int32_t height,
                   float cameraDistance, float majorRadius, float minorRadius);
