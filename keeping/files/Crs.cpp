/*
 * Checks that a named reference system is a projected one in metres east and north, and converts
 * places between a system and WGS 84 degrees, through PROJ functions looked up at run time.
 * CheckProjectedCrs and TGeographic both start from LoadProj's function table, make a context of
 * their own with logging and network off, and report trouble as Russian text. Contexts and PROJ
 * objects are freed through that same table, and an object must go before the context it was made
 * in.
 */
#include "Crs.h"

#include "LazyLibrary.h"

#include <proj.h>

#include <cmath>
#include <memory>

namespace {

// PROJ is loaded the first time a reference system is checked: with its database and network
// libraries it is some forty shared libraries, which only a georeferenced plan needs.
struct Proj {
    // decltype takes each signature from proj.h without calling or linking the function, so a
    // pointer here cannot disagree with the header it is compiled against.
    decltype(&proj_context_create) context_create = nullptr;
    decltype(&proj_context_destroy) context_destroy = nullptr;
    decltype(&proj_log_level) log_level = nullptr;
    decltype(&proj_context_set_enable_network) set_enable_network = nullptr;
    decltype(&proj_create) create = nullptr;
    decltype(&proj_destroy) destroy = nullptr;
    decltype(&proj_get_type) get_type = nullptr;
    decltype(&proj_get_name) get_name = nullptr;
    decltype(&proj_crs_get_coordinate_system) crs_get_coordinate_system = nullptr;
    decltype(&proj_cs_get_axis_count) cs_get_axis_count = nullptr;
    decltype(&proj_cs_get_axis_info) cs_get_axis_info = nullptr;
    decltype(&proj_create_crs_to_crs) create_crs_to_crs = nullptr;
    decltype(&proj_normalize_for_visualization) normalize_for_visualization = nullptr;
    decltype(&proj_trans) trans = nullptr;
};

// Nothing when the library or one of its functions is missing. Loaded once, and kept.
const Proj* LoadProj() {
    // A function-local static is initialised once even when several threads arrive together. A
    // failure is kept too: after a null result, later calls return null without trying again.
    static const std::unique_ptr<Proj> loaded = []() -> std::unique_ptr<Proj> {
        void* library = OpenLibrary(LOVREMINA_PROJ_LIBRARY);
        if (library == nullptr) {
            return nullptr;
        }
        auto p = std::make_unique<Proj>();
        // The chain stops at the first function not found, and the half-filled table is then
        // thrown away, so callers test the table for null and not each pointer.
        const bool all =
            Resolve(library, "proj_context_create", p->context_create) &&
            Resolve(library, "proj_context_destroy", p->context_destroy) &&
            Resolve(library, "proj_log_level", p->log_level) &&
            Resolve(library, "proj_context_set_enable_network", p->set_enable_network) &&
            Resolve(library, "proj_create", p->create) && Resolve(library, "proj_destroy", p->destroy) &&
            Resolve(library, "proj_get_type", p->get_type) &&
            Resolve(library, "proj_get_name", p->get_name) &&
            Resolve(library, "proj_crs_get_coordinate_system", p->crs_get_coordinate_system) &&
            Resolve(library, "proj_cs_get_axis_count", p->cs_get_axis_count) &&
            Resolve(library, "proj_cs_get_axis_info", p->cs_get_axis_info) &&
            Resolve(library, "proj_create_crs_to_crs", p->create_crs_to_crs) &&
            Resolve(library, "proj_normalize_for_visualization", p->normalize_for_visualization) &&
            Resolve(library, "proj_trans", p->trans);
        return all ? std::move(p) : nullptr;
    }();
    return loaded.get();
}

// The deleters carry the table because the functions are reached only through it. unique_ptr does
// not call its deleter on a null pointer, so a null result from PROJ needs no care here.
struct ContextFree {
    const Proj* proj;
    void operator()(PJ_CONTEXT* context) const { proj->context_destroy(context); }
};
struct ObjectFree {
    const Proj* proj;
    void operator()(PJ* object) const { proj->destroy(object); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextFree>;
using Object = std::unique_ptr<PJ, ObjectFree>;

TCrsCheck Refused(const std::string& crs, const std::string& why) {
    return {std::string(), "система координат «" + crs + "» " + why};
}

// Whether an axis of the system's coordinate system runs the given way in metres.
bool AxisIs(const Proj& proj, PJ_CONTEXT* context, PJ* cs, int index, const char* direction) {
    const char* dir = nullptr;
    double toMetres = 0;
    // The nulls are outputs not wanted here. The factor converts the axis unit to metres, exactly
    // 1 for the metre itself, while an axis in feet gives about 0.3048 and fails the comparison
    // below.
    if (!proj.cs_get_axis_info(context, cs, index, nullptr, nullptr, &dir, &toMetres, nullptr, nullptr,
                               nullptr)) {
        return false;
    }
    return dir != nullptr && std::string(dir) == direction && toMetres == 1.0;
}

} // namespace

TCrsCheck CheckProjectedCrs(const std::string& crs) {
    // A context of its own: PROJ's default one is not for use from more than one thread, and a check
    // costs a few milliseconds, once per file.
    const Proj* proj = LoadProj();
    if (proj == nullptr) {
        return Refused(crs, "не проверена: библиотека PROJ не загрузилась");
    }
    const Context context(proj->context_create(), ContextFree{proj});
    if (!context) {
        return Refused(crs, "не проверена: PROJ не запустился");
    }
    proj->log_level(context.get(), PJ_LOG_NONE);
    // Only what is on this machine: no lookup on the network while a file opens.
    proj->set_enable_network(context.get(), 0);
    // Declared after the context, so it is destroyed before it; the coordinate system below
    // follows the same rule.
    const Object object(proj->create(context.get(), crs.c_str()), ObjectFree{proj});
    if (!object) {
        return Refused(crs, "неизвестна");
    }
    // The type must match exactly: EPSG:4326 is geographic and stops here, and so does a compound
    // system, even one whose horizontal part is projected.
    if (proj->get_type(object.get()) != PJ_TYPE_PROJECTED_CRS) {
        return Refused(crs, "не проекция: сетка карты в метрах к востоку и северу");
    }
    const Object cs(proj->crs_get_coordinate_system(context.get(), object.get()), ObjectFree{proj});
    if (!cs || proj->cs_get_axis_count(context.get(), cs.get()) != 2 ||
        !AxisIs(*proj, context.get(), cs.get(), 0, "east") ||
        !AxisIs(*proj, context.get(), cs.get(), 1, "north")) {
        return Refused(crs, "не в метрах к востоку и северу");
    }
    // The name belongs to the PROJ object, so it is copied before the object is freed. An empty
    // name would read as a refusal, hence the fallback to the text given.
    const char* name = proj->get_name(object.get());
    return {name != nullptr && *name != '\0' ? std::string(name) : crs, std::string()};
}

// The null tables are placeholders for empty pointers; the constructor replaces them together with
// the pointers.
struct TGeographic::Impl {
    const Proj* proj = nullptr;
    Context context{nullptr, ContextFree{nullptr}};
    Object transform{nullptr, ObjectFree{nullptr}};
};

// Each early return leaves the transform null, by which LatLon and EastNorth know to return false.
TGeographic::TGeographic(const std::string& crs) : m_impl(std::make_unique<Impl>()) {
    const Proj* proj = LoadProj();
    if (proj == nullptr) {
        m_problem = "библиотека PROJ не загрузилась";
        return;
    }
    m_impl->proj = proj;
    // Move assignment brings the new deleter along with the pointer, so the context is later freed
    // through the real table.
    m_impl->context = Context(proj->context_create(), ContextFree{proj});
    if (!m_impl->context) {
        m_problem = "PROJ не запустился";
        return;
    }
    PJ_CONTEXT* context = m_impl->context.get();
    proj->log_level(context, PJ_LOG_NONE);
    proj->set_enable_network(context, 0);
    const Object raw(proj->create_crs_to_crs(context, crs.c_str(), "EPSG:4326", nullptr), ObjectFree{proj});
    // Longitude first, whatever order the systems' definitions give their axes.
    Object normal(raw ? proj->normalize_for_visualization(context, raw.get()) : nullptr, ObjectFree{proj});
    if (!normal) {
        m_problem = "система координат «" + crs + "» не переводится в широту и долготу WGS 84";
        return;
    }
    m_impl->transform = std::move(normal);
}

TGeographic::~TGeographic() {
    // The transform goes before the context it was made in.
    if (m_impl) {
        m_impl->transform.reset();
        m_impl->context.reset();
    }
}

// The outputs are written only on success; on false they keep what the caller had in them.
bool TGeographic::LatLon(double east, double north, double& latitude, double& longitude) const {
    if (!m_impl->transform) {
        return false;
    }
    PJ_COORD in{};
    in.xyzt.x = east;
    in.xyzt.y = north;
    const PJ_COORD out = m_impl->proj->trans(m_impl->transform.get(), PJ_FWD, in);
    // PROJ marks a failed conversion with infinite coordinates. lpzt and xyzt are views of the
    // same union, so lam is x and phi is y, both in degrees here.
    if (!std::isfinite(out.lpzt.lam) || !std::isfinite(out.lpzt.phi) || std::fabs(out.xyzt.x) > 180 ||
        std::fabs(out.xyzt.y) > 90) {
        return false;
    }
    longitude = out.xyzt.x;
    latitude = out.xyzt.y;
    return true;
}

// Runs the same transform backwards. The degrees are checked before PROJ sees them, so a latitude
// of 91 is refused here.
bool TGeographic::EastNorth(double latitude, double longitude, double& east, double& north) const {
    if (!m_impl->transform || !std::isfinite(latitude) || !std::isfinite(longitude) ||
        std::fabs(latitude) > 90 || std::fabs(longitude) > 180) {
        return false;
    }
    PJ_COORD in{};
    in.xyzt.x = longitude;
    in.xyzt.y = latitude;
    const PJ_COORD out = m_impl->proj->trans(m_impl->transform.get(), PJ_INV, in);
    if (!std::isfinite(out.xyzt.x) || !std::isfinite(out.xyzt.y)) {
        return false;
    }
    east = out.xyzt.x;
    north = out.xyzt.y;
    return true;
}
