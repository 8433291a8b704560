/*
 * Fills the table of OpenGL pointers through the caller's loader, asking for each listed name in
 * turn and stopping at the first null.
 */
#include "engine/backend/sdl/gl_functions.h"

namespace engine::gl {

bool Functions::load(ProcLoader loader, std::string* missing) {
// The prefix is joined on here, so Clear is looked up as "glClear".
#define ZB_GL_LOAD(type, name)                         \
    name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!name) {                                       \
        if (missing) *missing = "gl" #name;            \
        return false;                                  \
    }
    ZB_GL_FUNCTIONS(ZB_GL_LOAD)
#undef ZB_GL_LOAD
    return true;
}

}  // namespace engine::gl
