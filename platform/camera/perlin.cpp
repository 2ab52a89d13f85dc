// The one definition of the Perlin noise behind the camera shake.
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
