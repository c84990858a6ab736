#include "Crs.h"

#include <proj.h>

#include <memory>

namespace {

struct ContextFree {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct ObjectFree {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextFree>;
using Object = std::unique_ptr<PJ, ObjectFree>;

TCrsCheck Refused(const std::string& crs, const std::string& why) {
    return {std::string(), "система координат «" + crs + "» " + why};
}

// Whether an axis of the system's coordinate system runs the given way in metres.
bool AxisIs(PJ_CONTEXT* context, PJ* cs, int index, const char* direction) {
    const char* dir = nullptr;
    double toMetres = 0;
    if (!proj_cs_get_axis_info(context, cs, index, nullptr, nullptr, &dir, &toMetres, nullptr, nullptr,
                               nullptr)) {
        return false;
    }
    return dir != nullptr && std::string(dir) == direction && toMetres == 1.0;
}

} // namespace

TCrsCheck CheckProjectedCrs(const std::string& crs) {
    // A context of its own: PROJ's default one is not for use from more than one thread, and a check
    // costs a few milliseconds, once per file.
    const Context context(proj_context_create());
    if (!context) {
        return Refused(crs, "не проверена: PROJ не запустился");
    }
    proj_log_level(context.get(), PJ_LOG_NONE);
    // Only what is on this machine: no lookup on the network while a file opens.
    proj_context_set_enable_network(context.get(), 0);
    const Object object(proj_create(context.get(), crs.c_str()));
    if (!object) {
        return Refused(crs, "неизвестна");
    }
    if (proj_get_type(object.get()) != PJ_TYPE_PROJECTED_CRS) {
        return Refused(crs, "не проекция: сетка карты в метрах к востоку и северу");
    }
    const Object cs(proj_crs_get_coordinate_system(context.get(), object.get()));
    if (!cs || proj_cs_get_axis_count(context.get(), cs.get()) != 2 ||
        !AxisIs(context.get(), cs.get(), 0, "east") || !AxisIs(context.get(), cs.get(), 1, "north")) {
        return Refused(crs, "не в метрах к востоку и северу");
    }
    const char* name = proj_get_name(object.get());
    return {name != nullptr && *name != '\0' ? std::string(name) : crs, std::string()};
}
