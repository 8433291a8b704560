/*
 * Voxelises the level's boxes with Recast, turns the result into a single Detour tile and answers
 * walking queries on it. bake makes the tile's bytes without touching any object, load sets up a
 * mesh and its search from such bytes, and build runs one after the other. Queries need a loaded
 * mesh: find_path and move_along first snap loose points with nearest, and move_along takes its
 * heights from the table list_polygons fills at load. The const queries still write to buffers
 * shared through Impl, so one mesh must not be queried from two threads at once.
 */
#include "kit/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/geometry.h"
#include "engine/log.h"

namespace kit {

namespace {

constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 128;
constexpr int kMaxVisited = 16;
// The bit that joins both halves: bake puts it on walkable polygons and Impl's filter accepts only
// polygons that carry it.
constexpr unsigned short kWalkFlag = 1;

// Recast's intermediate stages, freed however the build ends.
struct BuildStages {
    // Any of these may come back null; allocated() tells, and the free functions in the destructor
    // accept null.
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~BuildStages() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
    bool allocated() const { return solid && compact && contours && polys && detail; }
};

}  // namespace

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    // Query buffers, kept between calls so that paths cost no allocations.
    dtPolyRef path[kMaxPathPolys];
    float corners[kMaxCorners * 3];
    dtPolyRef visited[kMaxVisited];
    // Each polygon of the tile with its corners, and its height when its surface is level
    // (every corner and detail point at the same height; NaN for the others). Over a level
    // polygon Detour's own height search comes out at that height to the bit, so it need not
    // look through the polygon's triangles.
    struct Polygon {
        float level_height = std::numeric_limits<float>::quiet_NaN();
        int corner_count = 0;
        // Sized by Detour's own limit of corners per polygon; only the first corner_count triples
        // are filled.
        float corners[DT_VERTS_PER_POLYGON * 3] = {};
        // Detour's test looks at x and z only, so a point far above or below still counts as over
        // the polygon.
        bool over(glm::vec3 p) const { return dtPointInPolygon(&p.x, corners, corner_count); }
    };
    const dtMeshTile* tile = nullptr;
    std::vector<Polygon> polygon_table;

    Impl() {
        filter.setIncludeFlags(kWalkFlag);
        filter.setExcludeFlags(0);
    }
    ~Impl() { release(); }
    // The query goes before the mesh it searches. The tile pointer leads into memory the mesh
    // owns, so it and the table are dropped too. Calling this on an empty Impl does nothing
    // harmful, which lets load use it at any stage of failure.
    void release() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        query = nullptr;
        mesh = nullptr;
        polygons = 0;
        tile = nullptr;
        polygon_table.clear();
    }
    void list_polygons();
    // The height of the surface over `p`, which is over `over`, the polygon `ref`.
    float surface_height(const Polygon& over, dtPolyRef ref, glm::vec3 p) const {
        // NaN marks a sloping or uneven polygon, which needs Detour's search through its
        // triangles; should that find nothing, the point keeps its own y.
        if (!std::isnan(over.level_height)) return over.level_height;
        float h = p.y;
        return dtStatusSucceed(query->getPolyHeight(ref, &p.x, &h)) ? h : p.y;
    }
    // The polygon `ref` names, or null when it names none of the tile.
    const Polygon* polygon(dtPolyRef ref) const {
        const dtMeshTile* in = nullptr;
        const dtPoly* poly = nullptr;
        // Detour checks the reference first, so one left from an earlier mesh can be turned down
        // here. The table describes one tile, hence the second test.
        if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &in, &poly)) || in != tile)
            return nullptr;
        // Distance from the tile's first polygon, the same index list_polygons stored it under.
        const auto index = std::size_t(poly - in->polys);
        return index < polygon_table.size() ? &polygon_table[index] : nullptr;
    }
};

void NavMesh::Impl::list_polygons() {
    // Needs a mesh that is already set up. Pointer and table are reset first, since the loop runs
    // only while no tile has been found.
    tile = nullptr;
    polygon_table.clear();
    const dtNavMesh& nav = *mesh;
    for (int t = 0; t < nav.getMaxTiles() && !tile; ++t) {
        const dtMeshTile* found = nav.getTile(t);
        if (!found || !found->header) continue;
        tile = found;  // a level's mesh is one tile
        polygon_table.resize(std::size_t(tile->header->polyCount));
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            const dtPolyDetail& detail = tile->detailMeshes[i];
            Polygon& p = polygon_table[std::size_t(i)];
            p.corner_count = poly.vertCount;
            for (std::size_t v = 0; v < poly.vertCount; ++v)
                dtVcopy(&p.corners[v * 3], &tile->verts[std::size_t(poly.verts[v]) * 3]);
            // Off-mesh links and empty polygons keep their NaN height and so go the slow way.
            if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount == 0) continue;
            const float y = p.corners[1];
            // A -0 plus the +0 of a level triangle's slope would come out +0: not the same bits.
            if (std::signbit(y) && y == 0.0f) continue;
            // Compares bits because == takes 0.0 and -0.0 for equal, and the table promises the
            // height to the bit.
            const auto same_height = [y](float h) {
                return std::bit_cast<std::uint32_t>(h) == std::bit_cast<std::uint32_t>(y);
            };
            bool level = true;
            for (std::size_t v = 0; v < poly.vertCount && level; ++v)
                level = same_height(p.corners[v * 3 + 1]);
            // The detail mesh stores only its extra points here, not the polygon's corners, so
            // both loops are needed: a polygon with level corners may still have a bump inside.
            for (std::size_t v = 0; v < detail.vertCount && level; ++v)
                level = same_height(tile->detailVerts[(detail.vertBase + v) * 3 + 1]);
            if (level) p.level_height = y;
        }
    }
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

void NavMesh::clear() {
    impl_->release();
}

bool NavMesh::ready() const {
    // load releases everything when a step fails, so a query that outlives it means that mesh and
    // query are both set up.
    return impl_->query != nullptr;
}

int NavMesh::polygon_count() const {
    return impl_->polygons;
}

bool NavMesh::build(const std::vector<Box>& boxes, const NavMeshSettings& s) {
    // The former mesh goes first, so after a failed build no mesh is left and queries answer as
    // for an unready one.
    clear();
    settings_ = s;
    std::vector<std::uint8_t> data;
    int polygons = 0;
    return bake(boxes, s, data, &polygons) && load(data, s, polygons);
}

bool NavMesh::bake(const std::vector<Box>& boxes, const NavMeshSettings& s,
                   std::vector<std::uint8_t>& out, int* polygons) {
    // `out` stays empty on every failure, and `polygons` is written only on success.
    out.clear();
    // The extent of the level.
    glm::vec3 lo(1e30f), hi(-1e30f);
    int level_boxes = 0;
    for (const Box& b : boxes) {
        // A box counts when it shares at least one layer bit with the settings; the column loop
        // below applies the same test.
        if (!(b.layers & s.layers)) continue;
        lo = glm::min(lo, b.min);
        hi = glm::max(hi, b.max);
        ++level_boxes;
    }
    if (level_boxes == 0 && !s.ground_plane && !s.has_bounds) {
        engine::log::error("Nav: [build] the level has no solid boxes, no navigation mesh");
        return false;
    }
    // Without boxes lo and hi still hold their inverted start values, so they are collapsed to a
    // point on the ground before anything is added to them.
    if (level_boxes == 0) lo = hi = glm::vec3(0.0f, s.ground_y, 0.0f);
    if (s.has_bounds) {
        lo = level_boxes ? glm::min(lo, s.bounds_min) : s.bounds_min;
        hi = level_boxes ? glm::max(hi, s.bounds_max) : s.bounds_max;
    }
    // Boxes may all lie above or below the plane; the grid has to reach it or its slab would be
    // clamped to the wrong height.
    if (s.ground_plane) {
        lo.y = std::min(lo.y, s.ground_y);
        hi.y = std::max(hi.y, s.ground_y);
    }
    // The margin widens the grid sideways. One metre below leaves room for the ground slab's
    // thickness, and above the highest top there is an agent's height and a metre more.
    lo -= glm::vec3(s.margin, 1.0f, s.margin);
    hi += glm::vec3(s.margin, s.agent_height + 1.0f, s.margin);

    // Recast counts in voxels. Height and radius round up and climb rounds down, so rounding never
    // grants an agent more than the settings allow. With the defaults, 1.8 / 0.1 gives 18 cells of
    // headroom, 0.4 / 0.1 gives 4 of climb, and 0.4 / 0.25 = 1.6 becomes 2 of radius.
    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = int(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agent_radius / cfg.cs));
    // These lengths and areas are in cells too: at 0.25 m an edge may run 48 cells, and 400 cells
    // of region are 25 square metres.
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    cfg.mergeRegionArea = 20 * 20;
    // Must not exceed DT_VERTS_PER_POLYGON, or Detour refuses the mesh.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, &lo.x);
    rcVcopy(cfg.bmax, &hi.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Multiplied as floats because the int product could overflow. At 0.25 m cells the limit is
    // reached by a square of 2000 x 2000 cells, 500 m a side. The second test keeps heights within
    // what a span can store.
    if (float(cfg.width) * float(cfg.height) > 4.0e6f ||
        (hi.y - lo.y) / cfg.ch >= float(RC_SPAN_MAX_HEIGHT)) {
        engine::log::error(
            "Nav: [build] the level is too large ({} x {} cells), no navigation mesh", cfg.width,
            cfg.height);
        return false;
    }

    // Recast's own logging and timers are off, so the error lines here are all that a failure
    // reports.
    rcContext ctx(false);
    BuildStages st;
    if (!st.allocated() || !rcCreateHeightfield(&ctx, *st.solid, cfg.width, cfg.height, cfg.bmin,
                                                cfg.bmax, cfg.cs, cfg.ch)) {
        engine::log::error("Nav: [build] out of memory, no navigation mesh");
        return false;
    }

    // Axis-aligned boxes go straight in as solid columns: no triangles, so the inside of a thick
    // crate is solid rather than a hollow shell an enemy could be snapped into.
    auto to_cell_y = [&](float y) {
        return (unsigned short)std::clamp(int(std::floor((y - lo.y) / cfg.ch)), 0,
                                          RC_SPAN_MAX_HEIGHT);
    };
    // A cell is filled when its centre lies within the box. With 0.25 m cells, a box from 2.0 to
    // 3.0 past lo.x gives ceil(7.5) = 8 to floor(11.5) = 11, four cells for one metre. A box that
    // covers no centre adds nothing, and parts outside the grid are cut off.
    auto add_column = [&](float x0, float z0, float x1, float z1, float y0, float y1) {
        const int cx0 = std::max(0, int(std::ceil((x0 - lo.x) / cfg.cs - 0.5f)));
        const int cz0 = std::max(0, int(std::ceil((z0 - lo.z) / cfg.cs - 0.5f)));
        const int cx1 = std::min(cfg.width - 1, int(std::floor((x1 - lo.x) / cfg.cs - 0.5f)));
        const int cz1 = std::min(cfg.height - 1, int(std::floor((z1 - lo.z) / cfg.cs - 0.5f)));
        unsigned short smin = to_cell_y(y0);
        // At least one voxel thick, so a flat box still leaves a surface to stand on.
        unsigned short smax = (unsigned short)std::clamp(int(std::ceil((y1 - lo.y) / cfg.ch)),
                                                         int(smin) + 1, RC_SPAN_MAX_HEIGHT);
        // Every column starts out walkable on top; the filters that follow take that mark away
        // where an agent cannot stand.
        for (int z = cz0; z <= cz1; ++z)
            for (int x = cx0; x <= cx1; ++x)
                rcAddSpan(&ctx, *st.solid, x, z, smin, smax, RC_WALKABLE_AREA, cfg.walkableClimb);
    };
    // The plane becomes a slab one voxel thick over the whole widened extent.
    if (s.ground_plane) add_column(lo.x, lo.z, hi.x, hi.z, s.ground_y - cfg.ch, s.ground_y);
    for (const Box& b : boxes)
        if (b.layers & s.layers) add_column(b.min.x, b.min.z, b.max.x, b.max.z, b.min.y, b.max.y);

    // These change only the walkable marks, not the solid voxels: the second unmarks edges beside
    // drops deeper than the climb, the third places with too little headroom. They must run before
    // the compact field is built, which copies the marks.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *st.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *st.solid);

    // Each stage reads what an earlier one wrote, and && stops at the first failure. Eroding by
    // the radius lets an agent be treated as a point afterwards; regions need the distance field
    // made just before them.
    bool ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid,
                                        *st.compact) &&
              rcErodeWalkableArea(&ctx, cfg.walkableRadius, *st.compact) &&
              rcBuildDistanceField(&ctx, *st.compact) &&
              rcBuildRegions(&ctx, *st.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
              rcBuildContours(&ctx, *st.compact, cfg.maxSimplificationError, cfg.maxEdgeLen,
                              *st.contours) &&
              rcBuildPolyMesh(&ctx, *st.contours, cfg.maxVertsPerPoly, *st.polys) &&
              rcBuildPolyMeshDetail(&ctx, *st.polys, *st.compact, cfg.detailSampleDist,
                                    cfg.detailSampleMaxError, *st.detail);
    if (!ok || st.polys->npolys == 0) {
        engine::log::error("Nav: [build] nothing walkable in {} level boxes, no navigation mesh",
                           level_boxes);
        return false;
    }
    // Recast leaves the flags at zero, and with them the query filter would pass over every
    // polygon.
    for (int i = 0; i < st.polys->npolys; ++i)
        st.polys->flags[i] = st.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = st.polys->verts;
    params.vertCount = st.polys->nverts;
    params.polys = st.polys->polys;
    params.polyAreas = st.polys->areas;
    params.polyFlags = st.polys->flags;
    params.polyCount = st.polys->npolys;
    params.nvp = st.polys->nvp;
    params.detailMeshes = st.detail->meshes;
    params.detailVerts = st.detail->verts;
    params.detailVertsCount = st.detail->nverts;
    params.detailTris = st.detail->tris;
    params.detailTriCount = st.detail->ntris;
    // In metres here, unlike the voxel counts of the same names in cfg.
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.agent_max_climb;
    rcVcopy(params.bmin, st.polys->bmin);
    rcVcopy(params.bmax, st.polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // Lets Detour find polygons near a point through a tree instead of testing each one.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        engine::log::error(
            "Nav: [build] the mesh is too detailed for one tile, no navigation mesh");
        return false;
    }
    // The buffer is Detour's and must go back through dtFree, so the caller gets a copy in its own
    // vector.
    out.assign(data, data + size);
    dtFree(data);
    if (polygons) *polygons = st.polys->npolys;
    return true;
}

bool NavMesh::load(std::span<const std::uint8_t> data, const NavMeshSettings& s, int polygons) {
    clear();
    settings_ = s;
    // Detour keeps its links inside the tile, so it gets a copy of its own.
    auto* tile = static_cast<unsigned char*>(dtAlloc(int(data.size()), DT_ALLOC_PERM));
    if (!tile) {
        engine::log::error("Nav: [build] out of memory, no navigation mesh");
        return false;
    }
    std::memcpy(tile, data.data(), data.size());
    impl_->mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the copy to the mesh once init succeeds, and release then frees it
    // along with the mesh.
    if (!impl_->mesh ||
        dtStatusFailed(impl_->mesh->init(tile, int(data.size()), DT_TILE_FREE_DATA))) {
        if (!impl_->mesh) dtFree(tile);
        impl_->release();
        engine::log::error("Nav: [build] the mesh could not be set up, no navigation mesh");
        return false;
    }
    impl_->query = dtAllocNavMeshQuery();
    // 4096 is the most nodes one search may open. A search that runs out gives a partial path,
    // which find_path refuses.
    if (!impl_->query || dtStatusFailed(impl_->query->init(impl_->mesh, 4096))) {
        impl_->release();
        engine::log::error("Nav: [build] the path search could not be set up, no navigation mesh");
        return false;
    }
    impl_->polygons = polygons;
    // Comes last, since it reads the tile of the finished mesh.
    impl_->list_polygons();
    return true;
}

bool NavMesh::nearest(glm::vec3 p, glm::vec3& on_mesh, NavPoly* poly, glm::vec3 reach) const {
    if (!ready()) return false;
    dtPolyRef ref = 0;
    float out[3];
    // Detour reports success even when no polygon lies within reach, leaving ref at 0, so both are
    // tested. On false the caller's outputs stay as they were.
    if (dtStatusFailed(impl_->query->findNearestPoly(&p.x, &reach.x, &impl_->filter, &ref, out)) ||
        ref == 0)
        return false;
    on_mesh = {out[0], out[1], out[2]};
    if (poly) *poly = ref;
    return true;
}

bool NavMesh::find_path(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners) const {
    corners.clear();
    glm::vec3 a, b;
    NavPoly pa = 0, pb = 0;
    // Both ends are moved onto the mesh first; a point out of reach of it ends the search here.
    if (!nearest(from, a, &pa) || !nearest(to, b, &pb)) return false;
    int n = 0;
    dtStatus st = impl_->query->findPath(dtPolyRef(pa), dtPolyRef(pb), &a.x, &b.x, &impl_->filter,
                                         impl_->path, &n, kMaxPathPolys);
    // Detour also succeeds with a way that stops short: at the closest polygon it could reach, or
    // after kMaxPathPolys of them. Only a chain that ends on the goal's polygon counts as a path.
    if (dtStatusFailed(st) || n == 0 || (st & DT_PARTIAL_RESULT) || impl_->path[n - 1] != pb)
        return false;
    int m = 0;
    // Pulls the chain of polygons tight into corner points, starting with the snapped start
    // itself.
    if (dtStatusFailed(impl_->query->findStraightPath(&a.x, &b.x, impl_->path, n, impl_->corners,
                                                      nullptr, nullptr, &m, kMaxCorners)))
        return false;
    for (std::size_t i = 0; i < std::size_t(m); ++i)
        corners.push_back(
            {impl_->corners[i * 3], impl_->corners[i * 3 + 1], impl_->corners[i * 3 + 2]});
    return !corners.empty();
}

glm::vec3 NavMesh::move_along(glm::vec3 from, glm::vec3 to, NavPoly& poly) const {
    // Without a mesh the step is granted whole, so the mover goes straight.
    if (!ready()) return to;
    // 0 means the caller does not know its polygon yet: the start is snapped, and the polygon
    // found is handed back for the next step.
    if (poly == 0) {
        glm::vec3 on;
        if (!nearest(from, on, &poly)) return from;
        from = on;
    }
    // A step that ends over the polygon it starts on ends there: Detour's slide stops at its
    // first polygon when the end is over it, and keeps the polygon.
    const Impl::Polygon* start = impl_->polygon(dtPolyRef(poly));
    // Skips Detour for the common short step within one polygon; `poly` stays as it is. Values
    // that are not finite take the full call below.
    if (start && engine::all_finite(from) && engine::all_finite(to) && start->over(to))
        return {to.x, impl_->surface_height(*start, dtPolyRef(poly), to), to.z};
    float out[3];
    int visited = 0;
    if (dtStatusFailed(impl_->query->moveAlongSurface(dtPolyRef(poly), &from.x, &to.x,
                                                      &impl_->filter, out, impl_->visited, &visited,
                                                      kMaxVisited)) ||
        visited == 0) {
        // Forgetting the polygon makes the next call snap to the mesh afresh; for this one the
        // mover stays put.
        poly = 0;
        return from;
    }
    // Polygons are listed in the order they were crossed, so the last is where the slide ended.
    poly = impl_->visited[visited - 1];
    const glm::vec3 moved{out[0], out[1], out[2]};
    // Detour's slide does not put its result on the surface, so the height is looked up; failing
    // that, the slide's own y stays.
    return {moved.x, height(poly, moved).value_or(moved.y), moved.z};
}

std::optional<float> NavMesh::height(NavPoly poly, glm::vec3 p) const {
    if (!ready() || poly == 0) return std::nullopt;
    const Impl::Polygon* over = impl_->polygon(dtPolyRef(poly));
    // A level polygon needs only the point test, with the same result as Detour's search. Uneven
    // polygons and points that are not finite go on to Detour.
    if (over && std::isfinite(p.x) && std::isfinite(p.z) && !std::isnan(over->level_height))
        return over->over(p) ? std::optional<float>(over->level_height) : std::nullopt;
    float h = 0.0f;
    if (dtStatusFailed(impl_->query->getPolyHeight(dtPolyRef(poly), &p.x, &h))) return std::nullopt;
    return h;
}

}  // namespace kit
