/*
 * Exchanges survey data with files through GDAL: planned lines, runs, soundings and depth grids go
 * out, and plans and grids come back in. GDAL is opened at run time, and the calls go through one
 * table of function pointers that LoadGdal fills once for the whole process. The vector and raster
 * writers share WriteThrough, which creates a temporary file, lets a callback fill the dataset,
 * closes it, syncs it and renames it over the target. The readers open a dataset, check its
 * coordinate system against the exercise's and copy the values out before closing it. Inside,
 * trouble travels as a thrown Failure; the writers turn it into a returned text, empty on success,
 * and the readers into the problem field of their result.
 */
#include "OgrExchange.h"

#include "LazyLibrary.h"
#include "LimitedFile.h"

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

// [SECTION] Loading GDAL
// [SECTION] Writing
// [SECTION] Reading

namespace {

// [SECTION] Loading GDAL

// Loaded on the first export or import, as PROJ is on the first georeference (files/Crs.cpp): the
// build states the library's soname, the headers give the functions' types.
struct Gdal {
    // The pointers are null until LoadGdal resolves them by name. A new entry here needs its own
    // Resolve line there, since callers use the table without testing single pointers.
    decltype(&GDALAllRegister) allRegister = nullptr;
    decltype(&GDALGetDriverByName) driverByName = nullptr;
    decltype(&GDALCreate) create = nullptr;
    decltype(&GDALOpenEx) openEx = nullptr;
    decltype(&GDALClose) close = nullptr;
    decltype(&GDALDatasetCreateLayer) createLayer = nullptr;
    decltype(&GDALDatasetGetLayerCount) layerCount = nullptr;
    decltype(&GDALDatasetGetLayer) layer = nullptr;
    decltype(&GDALDatasetGetLayerByName) layerByName = nullptr;
    decltype(&GDALGetDatasetDriver) datasetDriver = nullptr;
    decltype(&GDALGetDriverShortName) driverShortName = nullptr;
    decltype(&GDALGetRasterXSize) rasterXSize = nullptr;
    decltype(&GDALGetRasterYSize) rasterYSize = nullptr;
    decltype(&GDALGetRasterCount) rasterCount = nullptr;
    decltype(&GDALGetRasterBand) rasterBand = nullptr;
    decltype(&GDALGetSpatialRef) datasetSrs = nullptr;
    decltype(&GDALGetGeoTransform) geoTransform = nullptr;
    decltype(&GDALRasterIO) rasterIo = nullptr;
    decltype(&GDALSetGeoTransform) setGeoTransform = nullptr;
    decltype(&GDALSetSpatialRef) setSpatialRef = nullptr;
    decltype(&GDALGetRasterNoDataValue) noData = nullptr;
    decltype(&CPLPushErrorHandler) pushErrorHandler = nullptr;
    decltype(&CPLPopErrorHandler) popErrorHandler = nullptr;
    decltype(&CPLQuietErrorHandler) quietErrorHandler = nullptr;
    decltype(&CPLErrorReset) errorReset = nullptr;
    decltype(&CPLGetLastErrorMsg) lastErrorMsg = nullptr;
    decltype(&CPLGetLastErrorType) lastErrorType = nullptr;
    decltype(&VSIFileFromMemBuffer) fileFromMemBuffer = nullptr;
    decltype(&VSIFCloseL) closeL = nullptr;
    decltype(&VSIUnlink) unlink = nullptr;
    decltype(&OGR_L_GetLayerDefn) layerDefn = nullptr;
    decltype(&OGR_L_CreateField) createField = nullptr;
    decltype(&OGR_L_CreateFeature) createFeature = nullptr;
    decltype(&OGR_L_ResetReading) resetReading = nullptr;
    decltype(&OGR_L_GetNextFeature) nextFeature = nullptr;
    decltype(&OGR_L_GetSpatialRef) layerSrs = nullptr;
    decltype(&OGR_FD_GetFieldIndex) fieldIndex = nullptr;
    decltype(&OGR_Fld_Create) fieldCreate = nullptr;
    decltype(&OGR_Fld_Destroy) fieldDestroy = nullptr;
    decltype(&OGR_F_Create) featureCreate = nullptr;
    decltype(&OGR_F_Destroy) featureDestroy = nullptr;
    decltype(&OGR_F_SetFieldInteger) setInteger = nullptr;
    decltype(&OGR_F_SetFieldDouble) setDouble = nullptr;
    decltype(&OGR_F_SetFieldString) setString = nullptr;
    decltype(&OGR_F_SetGeometryDirectly) setGeometry = nullptr;
    decltype(&OGR_F_GetGeometryRef) geometryOf = nullptr;
    decltype(&OGR_F_GetFieldIndex) featureFieldIndex = nullptr;
    decltype(&OGR_F_IsFieldSetAndNotNull) fieldSet = nullptr;
    decltype(&OGR_F_GetFieldAsDouble) fieldAsDouble = nullptr;
    decltype(&OGR_F_GetFieldAsString) fieldAsString = nullptr;
    decltype(&OGR_G_CreateGeometry) geometryCreate = nullptr;
    decltype(&OGR_G_DestroyGeometry) geometryDestroy = nullptr;
    decltype(&OGR_G_AddPoint_2D) addPoint = nullptr;
    decltype(&OGR_G_AddGeometryDirectly) addGeometry = nullptr;
    decltype(&OGR_G_GetGeometryType) geometryType = nullptr;
    decltype(&OGR_GT_Flatten) flatten = nullptr;
    decltype(&OGR_G_GetPointCount) pointCount = nullptr;
    decltype(&OGR_G_GetX) getX = nullptr;
    decltype(&OGR_G_GetY) getY = nullptr;
    decltype(&OSRNewSpatialReference) srsNew = nullptr;
    decltype(&OSRRelease) srsRelease = nullptr;
    decltype(&OSRSetFromUserInput) srsSetFromUserInput = nullptr;
    decltype(&OSRSetAxisMappingStrategy) srsSetAxisMapping = nullptr;
    decltype(&OSRIsGeographic) srsIsGeographic = nullptr;
    decltype(&OSRIsSame) srsIsSame = nullptr;
    decltype(&OSRClone) srsClone = nullptr;
    decltype(&OSRStripVertical) srsStripVertical = nullptr;
    decltype(&OGR_L_GetName) layerName = nullptr;
};

// Atomic, so that GdalLoaded may ask from one thread while another is inside the first load.
std::atomic<bool> g_loaded{false};

// The function-local static runs its initialiser once, even when several threads arrive together,
// and the others wait for it. A failure is kept as well: after a null result later calls return
// null again without another attempt.
const Gdal* LoadGdal() {
    static const std::unique_ptr<Gdal> loaded = []() -> std::unique_ptr<Gdal> {
        void* library = OpenLibrary(LOVREMINA_GDAL_LIBRARY);
        if (library == nullptr) {
            return nullptr;
        }
        // Set as soon as the library is open, before its functions are looked up, so GdalLoaded
        // answers true even if a missing function makes this load end in null.
        g_loaded = true;
        auto g = std::make_unique<Gdal>();
        // The chain stops at the first name that does not resolve. The table is handed out
        // complete or not at all, which is why the rest of the code calls through it unchecked.
        const bool all =
            Resolve(library, "GDALAllRegister", g->allRegister) &&
            Resolve(library, "GDALGetDriverByName", g->driverByName) &&
            Resolve(library, "GDALCreate", g->create) && Resolve(library, "GDALOpenEx", g->openEx) &&
            Resolve(library, "GDALClose", g->close) &&
            Resolve(library, "GDALDatasetCreateLayer", g->createLayer) &&
            Resolve(library, "GDALDatasetGetLayerCount", g->layerCount) &&
            Resolve(library, "GDALDatasetGetLayer", g->layer) &&
            Resolve(library, "GDALDatasetGetLayerByName", g->layerByName) &&
            Resolve(library, "GDALGetDatasetDriver", g->datasetDriver) &&
            Resolve(library, "GDALGetDriverShortName", g->driverShortName) &&
            Resolve(library, "GDALGetRasterXSize", g->rasterXSize) &&
            Resolve(library, "GDALGetRasterYSize", g->rasterYSize) &&
            Resolve(library, "GDALGetRasterCount", g->rasterCount) &&
            Resolve(library, "GDALGetRasterBand", g->rasterBand) &&
            Resolve(library, "GDALGetSpatialRef", g->datasetSrs) &&
            Resolve(library, "GDALGetGeoTransform", g->geoTransform) &&
            Resolve(library, "GDALRasterIO", g->rasterIo) &&
            Resolve(library, "GDALSetGeoTransform", g->setGeoTransform) &&
            Resolve(library, "GDALSetSpatialRef", g->setSpatialRef) &&
            Resolve(library, "GDALGetRasterNoDataValue", g->noData) &&
            Resolve(library, "CPLPushErrorHandler", g->pushErrorHandler) &&
            Resolve(library, "CPLPopErrorHandler", g->popErrorHandler) &&
            Resolve(library, "CPLQuietErrorHandler", g->quietErrorHandler) &&
            Resolve(library, "CPLErrorReset", g->errorReset) &&
            Resolve(library, "CPLGetLastErrorMsg", g->lastErrorMsg) &&
            Resolve(library, "CPLGetLastErrorType", g->lastErrorType) &&
            Resolve(library, "VSIFileFromMemBuffer", g->fileFromMemBuffer) &&
            Resolve(library, "VSIFCloseL", g->closeL) && Resolve(library, "VSIUnlink", g->unlink) &&
            Resolve(library, "OGR_L_GetLayerDefn", g->layerDefn) &&
            Resolve(library, "OGR_L_CreateField", g->createField) &&
            Resolve(library, "OGR_L_CreateFeature", g->createFeature) &&
            Resolve(library, "OGR_L_ResetReading", g->resetReading) &&
            Resolve(library, "OGR_L_GetNextFeature", g->nextFeature) &&
            Resolve(library, "OGR_L_GetSpatialRef", g->layerSrs) &&
            Resolve(library, "OGR_FD_GetFieldIndex", g->fieldIndex) &&
            Resolve(library, "OGR_Fld_Create", g->fieldCreate) &&
            Resolve(library, "OGR_Fld_Destroy", g->fieldDestroy) &&
            Resolve(library, "OGR_F_Create", g->featureCreate) &&
            Resolve(library, "OGR_F_Destroy", g->featureDestroy) &&
            Resolve(library, "OGR_F_SetFieldInteger", g->setInteger) &&
            Resolve(library, "OGR_F_SetFieldDouble", g->setDouble) &&
            Resolve(library, "OGR_F_SetFieldString", g->setString) &&
            Resolve(library, "OGR_F_SetGeometryDirectly", g->setGeometry) &&
            Resolve(library, "OGR_F_GetGeometryRef", g->geometryOf) &&
            Resolve(library, "OGR_F_GetFieldIndex", g->featureFieldIndex) &&
            Resolve(library, "OGR_F_IsFieldSetAndNotNull", g->fieldSet) &&
            Resolve(library, "OGR_F_GetFieldAsDouble", g->fieldAsDouble) &&
            Resolve(library, "OGR_F_GetFieldAsString", g->fieldAsString) &&
            Resolve(library, "OGR_G_CreateGeometry", g->geometryCreate) &&
            Resolve(library, "OGR_G_DestroyGeometry", g->geometryDestroy) &&
            Resolve(library, "OGR_G_AddPoint_2D", g->addPoint) &&
            Resolve(library, "OGR_G_AddGeometryDirectly", g->addGeometry) &&
            Resolve(library, "OGR_G_GetGeometryType", g->geometryType) &&
            Resolve(library, "OGR_GT_Flatten", g->flatten) &&
            Resolve(library, "OGR_G_GetPointCount", g->pointCount) &&
            Resolve(library, "OGR_G_GetX", g->getX) && Resolve(library, "OGR_G_GetY", g->getY) &&
            Resolve(library, "OSRNewSpatialReference", g->srsNew) &&
            Resolve(library, "OSRRelease", g->srsRelease) &&
            Resolve(library, "OSRSetFromUserInput", g->srsSetFromUserInput) &&
            Resolve(library, "OSRSetAxisMappingStrategy", g->srsSetAxisMapping) &&
            Resolve(library, "OSRIsGeographic", g->srsIsGeographic) &&
            Resolve(library, "OSRIsSame", g->srsIsSame) && Resolve(library, "OSRClone", g->srsClone) &&
            Resolve(library, "OSRStripVertical", g->srsStripVertical) &&
            Resolve(library, "OGR_L_GetName", g->layerName);
        if (!all) {
            return nullptr;
        }
        // Drivers have to be registered before driverByName or openEx can find them. Doing it
        // inside the initialiser ties it to the single load.
        g->allRegister();
        return g;
    }();
    return loaded.get();
}

// The internal exception: a text for the user and nothing else. It does not derive from
// std::exception, and the handlers that catch it by type let other exceptions, such as a failed
// allocation, pass through to the caller.
struct Failure {
    std::string problem;
};

// Must be called inside a try block that catches Failure. Being noreturn, it lets code after a
// failed check rely on the checked condition.
[[noreturn]] void Fail(const std::string& problem) {
    throw Failure{problem};
}

// GDAL's messages stay out of the terminal: the last one is said in the box.
class QuietErrors {
public:
    // GDAL keeps its error handlers in a stack per thread, so the push here and the pop in the
    // destructor must happen on one thread and in scope order. The reset drops an older error,
    // which GdalSays would otherwise report as the cause of a new failure. Declare this object
    // before the owners of datasets: it is then destroyed after them, and closing stays quiet too.
    explicit QuietErrors(const Gdal& g) : m_g(g) {
        m_g.pushErrorHandler(m_g.quietErrorHandler);
        m_g.errorReset();
    }
    ~QuietErrors() { m_g.popErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    const Gdal& m_g;
};

// Gives a ready suffix for a problem text: the message "disk full" becomes ": disk full", and no
// message becomes an empty string, so callers append it without a test. Ask before another GDAL
// call or reset replaces the last message.
std::string GdalSays(const Gdal& g) {
    const char* message = g.lastErrorMsg();
    return message != nullptr && *message != '\0' ? std::string(": ") + message : std::string();
}

// Turns a null table into a Failure, so the callers can hold a reference. That reference stays
// good after the call, because the table lives in LoadGdal's static.
const Gdal& NeedGdal() {
    const Gdal* g = LoadGdal();
    if (g == nullptr) {
        Fail("библиотека GDAL не загрузилась");
    }
    return *g;
}

using Srs =
    std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, std::function<void(OGRSpatialReferenceH)>>;

// The system as GDAL reads it, x east (or longitude) and y north whatever its definition's order.
Srs MakeSrs(const Gdal& g, const std::string& crs) {
    // An empty text is not an error: the null handle stands for "no system", and WriteThrough
    // passes it on to the fill callback as it is.
    if (crs.empty()) {
        return Srs(nullptr, [](OGRSpatialReferenceH) {});
    }
    // The deleter refers to the table by reference, which is sound only because the table outlives
    // the handles made here. Failing below releases the handle too.
    Srs srs(g.srsNew(nullptr), [&g](OGRSpatialReferenceH h) { g.srsRelease(h); });
    if (!srs || g.srsSetFromUserInput(srs.get(), crs.c_str()) != OGRERR_NONE) {
        Fail("GDAL не знает системы координат «" + crs + "»");
    }
    // EPSG:4326, for example, is defined with latitude first, and GDAL 3 would take x as latitude
    // without this call.
    g.srsSetAxisMapping(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// [SECTION] Writing

// The GeoJSON plan's layer, by which the reader knows a plan of the trainer's own.
constexpr const char* kPlanLayer = "planned_lines";

// The return after the switch covers a value outside the enumerators. GDAL has no driver with an
// empty name, so such a write ends at the driver lookup in WriteThrough.
const char* DriverName(TVectorFormat format) {
    switch (format) {
    case TVectorFormat::Gpx:
        return "GPX";
    case TVectorFormat::GeoJson:
        return "GeoJSON";
    case TVectorFormat::CsvXyz:
        return "CSV";
    }
    return "";
}

const char* Extension(TVectorFormat format) {
    switch (format) {
    case TVectorFormat::Gpx:
        return ".gpx";
    case TVectorFormat::GeoJson:
        return ".geojson";
    case TVectorFormat::CsvXyz:
        return ".csv"; // without it GDAL's CSV writer makes a folder
    }
    return "";
}

// A feature being made: its fields by name, created on the layer the first time a name is met where
// the format allows (GPX has its own fixed fields: name, number and the like).
class Writer {
public:
    Writer(const Gdal& g, OGRLayerH layer) : m_g(g), m_layer(layer) {}

    // May be called repeatedly for one name: a field the layer already has is kept with its own
    // type. Call it before the first Add, since features are built from the layer's definition as
    // it then stands.
    void Field(const char* name, OGRFieldType type) {
        if (m_g.fieldIndex(m_g.layerDefn(m_layer), name) >= 0) {
            return;
        }
        OGRFieldDefnH field = m_g.fieldCreate(name, type);
        // TRUE lets the driver settle for an approximate field where it cannot store the exact
        // definition. The layer makes its own copy, so the definition is destroyed straight after,
        // before the result is judged, and is freed on failure as well.
        const OGRErr made = m_g.createField(m_layer, field, TRUE);
        m_g.fieldDestroy(field);
        if (made != OGRERR_NONE) {
            Fail("поле «" + std::string(name) + "» не создано" + GdalSays(m_g));
        }
    }

    // Adds one feature; geometry may be null (a CSV row), and is taken over.
    void Add(OGRGeometryH geometry,
             const std::function<void(OGRFeatureH, const std::function<int(const char*)>&)>& set) {
        // The feature takes its list of fields from the layer, and the index function given to the
        // callback looks names up in that list, giving -1 for a name the format does not have.
        OGRFeatureH feature = m_g.featureCreate(m_g.layerDefn(m_layer));
        if (geometry != nullptr) {
            // From here the feature owns the geometry and featureDestroy frees it, so the caller
            // must not destroy it or use it in another feature.
            m_g.setGeometry(feature, geometry);
        }
        set(feature, [&](const char* name) { return m_g.featureFieldIndex(feature, name); });
        // Writing does not take the feature over. It is destroyed before the error check, so a
        // refused feature is freed too.
        const OGRErr added = m_g.createFeature(m_layer, feature);
        m_g.featureDestroy(feature);
        if (added != OGRERR_NONE) {
            Fail("объект не записан" + GdalSays(m_g));
        }
    }

    // Keeps all the points in their order. The returned geometry belongs to the caller until Add
    // or addGeometry takes it over; the same holds for Point.
    OGRGeometryH Line(const std::vector<TExchangePoint>& points) const {
        OGRGeometryH line = m_g.geometryCreate(wkbLineString);
        for (const TExchangePoint& p : points) {
            m_g.addPoint(line, p.x, p.y);
        }
        return line;
    }
    OGRGeometryH Point(TExchangePoint p) const {
        OGRGeometryH point = m_g.geometryCreate(wkbPoint);
        m_g.addPoint(point, p.x, p.y);
        return point;
    }

private:
    const Gdal& m_g;
    OGRLayerH m_layer;
};

// A negative index means the layer has no such field, and the value is then silently left out.
// This lets one callback serve formats with different fields; SetInteger and SetDouble follow the
// same rule.
void SetString(const Gdal& g, OGRFeatureH f, int index, const std::string& text) {
    if (index >= 0) {
        g.setString(f, index, text.c_str());
    }
}
void SetInteger(const Gdal& g, OGRFeatureH f, int index, std::int32_t value) {
    if (index >= 0) {
        g.setInteger(f, index, value);
    }
}
void SetDouble(const Gdal& g, OGRFeatureH f, int index, double value) {
    if (index >= 0) {
        g.setDouble(f, index, value);
    }
}

// Numbers the temporaries of this process, so that two writes to the same path at once, from two
// threads, do not share one file. The process id in the name keeps separate processes apart.
std::atomic<unsigned> g_temporaries{0};

// Writes the file through fill, into a temporary beside path renamed over it once whole and on disk.
// What GDAL makes the file with: a vector format's driver, or a raster's with its size.
struct Target {
    // Both texts are string literals, so the struct may be copied freely and owns nothing.
    const char* driver;
    const char* extension; // the temporary's, which some drivers go by
    // The zero sizes and the unknown type are what GDALCreate expects for a dataset of vector
    // layers; only a raster target fills them in.
    int columns = 0;
    int rows = 0;
    int bands = 0;
    GDALDataType type = GDT_Unknown;
};

Target VectorTarget(TVectorFormat format) {
    return {DriverName(format), Extension(format)};
}

// Returns an empty string on success and the problem's text on a Failure. The order is fixed:
// fill, close, sync, rename. Until the rename, a file already at path is untouched, so a failed
// export leaves the previous one in place.
std::string WriteThrough(const std::string& path, const Target& target, const std::string& crs,
                         const std::function<void(const Gdal&, GDALDatasetH, OGRSpatialReferenceH)>& fill) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "out/plan.gpx" in process 812 with the counter at 3 this gives
    // "out/.plan.gpx.part812-3.gpx". The temporary sits in the target's own folder because a
    // rename cannot cross file systems, and a path with no slash leaves the folder empty, meaning
    // the current one.
    const std::string temporary = folder + "." + name + ".part" + std::to_string(getpid()) + "-" +
                                  std::to_string(g_temporaries++) + target.extension;
    // Remains null if GDAL did not load. The handler at the end then knows that no temporary can
    // have been made.
    const Gdal* loaded = nullptr;
    try {
        const Gdal& g = NeedGdal();
        loaded = &g;
        const QuietErrors quiet(g);
        GDALDriverH driver = g.driverByName(target.driver);
        if (driver == nullptr) {
            Fail(std::string("в GDAL нет записи ") + target.driver);
        }
        // Built before the dataset, so an unknown system fails without creating a file, and
        // declared outside the inner block, so the handle outlives the dataset that was given it.
        const Srs srs = MakeSrs(g, crs);
        GDALDatasetH dataset = g.create(driver, temporary.c_str(), target.columns, target.rows, target.bands,
                                        target.type, nullptr);
        if (dataset == nullptr) {
            Fail("файл не создан" + GdalSays(g));
        }
        // Catches everything, not just Failure, because the dataset is a bare handle and must be
        // closed whichever way fill ends. After the rethrow a Failure reaches the outer handler
        // with the file already closed.
        try {
            fill(g, dataset, srs.get());
        } catch (...) {
            g.close(dataset);
            throw;
        }
        // Clears what fill may have left behind, warnings and handled errors included, so that the
        // check after closing speaks of the close alone.
        g.errorReset();
        g.close(dataset); // the file is written out as it closes
        // Many drivers write their last data only on closing, and a full disk may first show here.
        // Warnings rank below CE_Failure and do not stop the export.
        if (g.lastErrorType() >= CE_Failure) {
            Fail("файл не дописан" + GdalSays(g));
        }
        // The dataset's own handle is gone, so the file is opened again just to sync it. Without
        // the sync a power loss after the rename could leave the final name on a file whose
        // contents never reached the disk.
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            // The text is taken before the descriptor is closed, since close may overwrite errno.
            const std::string why = std::strerror(errno);
            if (fd >= 0) {
                ::close(fd);
            }
            Fail("файл не записан на диск: " + why);
        }
        ::close(fd);
        // On POSIX the rename replaces an existing target in one step, so other programs see
        // either the old file or the whole new one.
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            Fail(std::string("файл не занял своего места: ") + std::strerror(errno));
        }
    } catch (const Failure& failure) {
        // Whatever step failed, the temporary is removed. If it was not created yet, the unlink
        // finds nothing and its result is ignored.
        if (loaded != nullptr) {
            ::unlink(temporary.c_str());
        }
        return failure.problem;
    }
    return {};
}

// The layer belongs to the dataset: it is not freed separately and must not be used after the
// dataset is closed.
OGRLayerH MakeLayer(const Gdal& g, GDALDatasetH dataset, const char* name, OGRSpatialReferenceH srs,
                    OGRwkbGeometryType type) {
    OGRLayerH layer = g.createLayer(dataset, name, srs, type, nullptr);
    if (layer == nullptr) {
        Fail(std::string("слой «") + name + "» не создан" + GdalSays(g));
    }
    return layer;
}

} // namespace

// The coordinates are written as given, with no conversion here, so for GPX the caller must pass
// longitude as x and latitude as y. The crs text is resolved for GPX as well, and an unknown one
// fails the export although the GPX layer itself gets no system.
std::string WritePlannedLines(const std::string& path, TVectorFormat format,
                              const std::vector<TExchangeLine>& lines, const std::string& crs) {
    return WriteThrough(
        path, VectorTarget(format), crs, [&](const Gdal& g, GDALDatasetH dataset, OGRSpatialReferenceH srs) {
            // GPX: a route each, its points in degrees; GeoJSON: a line string each, with its
            // number.
            const bool gpx = format == TVectorFormat::Gpx;
            // The GPX driver goes by the geometry type: a layer of line strings makes routes, and
            // a layer of multi line strings, as in WriteRun, makes tracks. Changing the type
            // changes what the file holds. The GeoJSON layer must keep the name kPlanLayer, or a
            // plan from a local grid cannot be read back without a system.
            Writer w(g,
                     MakeLayer(g, dataset, gpx ? "routes" : kPlanLayer, gpx ? nullptr : srs, wkbLineString));
            // With these two in place the lookups in the loop find "number" and "name" in both
            // formats.
            if (!gpx) {
                w.Field("number", OFTInteger);
                w.Field("name", OFTString);
            }
            for (const TExchangeLine& line : lines) {
                w.Add(w.Line(line.points), [&](OGRFeatureH f, const auto& index) {
                    SetInteger(g, f, index("number"), line.number);
                    SetString(g, f, index("name"), line.name);
                });
            }
        });
}

// GPX takes the tracks alone and leaves fixes unused; the other layout carries both. As in
// WritePlannedLines, the points are written as they come.
std::string WriteRun(const std::string& path, TVectorFormat format, const std::vector<TExchangeLine>& tracks,
                     const std::vector<TExchangeFix>& fixes, const std::string& crs) {
    return WriteThrough(path, VectorTarget(format), crs,
                        [&](const Gdal& g, GDALDatasetH dataset, OGRSpatialReferenceH srs) {
                            if (format == TVectorFormat::Gpx) {
                                // A track a line, one segment through its fixes.
                                Writer w(g, MakeLayer(g, dataset, "tracks", nullptr, wkbMultiLineString));
                                for (const TExchangeLine& track : tracks) {
                                    // Ownership moves up in two steps: the multi line takes the
                                    // line, then Add gives the multi line to the feature.
                                    // Destroying the feature therefore frees all three.
                                    OGRGeometryH multi = g.geometryCreate(wkbMultiLineString);
                                    g.addGeometry(multi, w.Line(track.points));
                                    w.Add(multi, [&](OGRFeatureH f, const auto& index) {
                                        SetString(g, f, index("name"), track.name);
                                        SetInteger(g, f, index("number"), track.number);
                                    });
                                }
                                return;
                            }
                            // GeoJSON holds one layer: the tracks and the fixes in it, told apart by "kind".
                            Writer w(g, MakeLayer(g, dataset, "run", srs, wkbUnknown));
                            // The layer is made with wkbUnknown because line strings and points
                            // share it. A track sets only "kind" and "line"; "number" and
                            // "seconds" stay unset on it and have values on fixes alone, so a
                            // reader should look at "kind" first.
                            w.Field("kind", OFTString);
                            w.Field("line", OFTString);
                            w.Field("number", OFTInteger);
                            w.Field("seconds", OFTReal);
                            for (const TExchangeLine& track : tracks) {
                                w.Add(w.Line(track.points), [&](OGRFeatureH f, const auto& index) {
                                    SetString(g, f, index("kind"), "track");
                                    SetString(g, f, index("line"), track.name);
                                });
                            }
                            for (const TExchangeFix& fix : fixes) {
                                w.Add(w.Point(fix.at), [&](OGRFeatureH f, const auto& index) {
                                    SetString(g, f, index("kind"), "fix");
                                    SetString(g, f, index("line"), fix.line);
                                    SetInteger(g, f, index("number"), fix.number);
                                    SetDouble(g, f, index("seconds"), fix.seconds);
                                });
                            }
                        });
}

// The CSV form is a bare table of three numbers, while the other form makes points that also carry
// the line, the fix and the time.
std::string WriteSoundings(const std::string& path, TVectorFormat format,
                           const std::vector<TExchangeSounding>& soundings, const std::string& crs) {
    return WriteThrough(path, VectorTarget(format), crs,
                        [&](const Gdal& g, GDALDatasetH dataset, OGRSpatialReferenceH srs) {
                            if (format == TVectorFormat::CsvXyz) {
                                // x, y, z as the field's gridding tools take them: a row a sounding, no
                                // geometry.
                                Writer w(g, MakeLayer(g, dataset, "soundings", nullptr, wkbNone));
                                // The columns come out in the order the fields are created, so
                                // these three calls fix the x, y, z order. A sounding at x 500, y
                                // 900 with depth 12.5 fills easting 500, northing 900 and depth
                                // 12.5.
                                w.Field("easting", OFTReal);
                                w.Field("northing", OFTReal);
                                w.Field("depth", OFTReal);
                                for (const TExchangeSounding& s : soundings) {
                                    w.Add(nullptr, [&](OGRFeatureH f, const auto& index) {
                                        SetDouble(g, f, index("easting"), s.at.x);
                                        SetDouble(g, f, index("northing"), s.at.y);
                                        SetDouble(g, f, index("depth"), s.depth);
                                    });
                                }
                                return;
                            }
                            // Here the place is the point geometry, so the coordinates get no
                            // fields of their own, and the system goes with the layer.
                            Writer w(g, MakeLayer(g, dataset, "soundings", srs, wkbPoint));
                            w.Field("depth", OFTReal);
                            w.Field("line", OFTString);
                            w.Field("fix", OFTInteger);
                            w.Field("seconds", OFTReal);
                            for (const TExchangeSounding& s : soundings) {
                                w.Add(w.Point(s.at), [&](OGRFeatureH f, const auto& index) {
                                    SetDouble(g, f, index("depth"), s.depth);
                                    SetString(g, f, index("line"), s.line);
                                    SetInteger(g, f, index("fix"), s.fix);
                                    SetDouble(g, f, index("seconds"), s.seconds);
                                });
                            }
                        });
}

std::string WriteDepthGeoTiff(const std::string& path, const SurveyRules::SeabedGrid& grid,
                              const std::string& crs) {
    // The sides are held to the limit before they are multiplied, and before they are narrowed to
    // int below. The count must match exactly: 3 columns by 2 rows need 6 depths, or GDAL would
    // read past the end of the buffer. A refusal here comes before GDAL is loaded or a file is
    // made.
    if (grid.columns <= 0 || grid.rows <= 0 || grid.columns > kGridSideLimit || grid.rows > kGridSideLimit ||
        grid.depths.size() != std::size_t(grid.columns * grid.rows)) {
        return "сетка глубин пуста или слишком велика";
    }
    const Target target{"GTiff", ".tif", int(grid.columns), int(grid.rows), 1, GDT_Float32};
    return WriteThrough(
        path, target, crs, [&](const Gdal& g, GDALDatasetH dataset, OGRSpatialReferenceH srs) {
            // North up: the north-west corner, a column's width east, a row's height south.
            double transform[6] = {grid.west, grid.cellWidth, 0, grid.north, 0, -grid.cellHeight};
            // With west 100, north 50 and cells 2 wide and 5 high, the corner of column 3, row 4
            // lies at x = 100 + 3 * 2 = 106 and y = 50 - 4 * 5 = 30. The origin is the corner of
            // the first cell, not its centre.
            if (g.setGeoTransform(dataset, transform) != CE_None) {
                Fail("привязка сетки не записана" + GdalSays(g));
            }
            // A null system comes from an empty crs; the grid is then written with its placement
            // but without naming a system.
            if (srs != nullptr && g.setSpatialRef(dataset, srs) != CE_None) {
                Fail("система координат сетки не записана" + GdalSays(g));
            }
            GDALRasterBandH band = g.rasterBand(dataset, 1);
            // The floats are only read, whatever RasterIO's signature says of its buffer.
            auto* depths =
                const_cast<float*>(grid.depths.data()); // NOLINT(cppcoreguidelines-pro-type-const-cast)
            // GDAL counts bands from 1. The two zero spacings mean a tightly packed buffer, so the
            // depths are taken row by row, beginning with the northern row and running west to
            // east within it.
            if (band == nullptr ||
                g.rasterIo(band, GF_Write, 0, 0, int(grid.columns), int(grid.rows), depths, int(grid.columns),
                           int(grid.rows), GDT_Float32, 0, 0) != CE_None) {
                Fail("глубины не записаны" + GdalSays(g));
            }
        });
}

// [SECTION] Reading

namespace {

// Names under /vsimem are shared by the whole process. The counter gives each reading its own, so
// readings on different threads do not open or remove one another's file.
std::atomic<unsigned> g_memoryFiles{0};

// The lines of one layer: its line strings, each from its first point to its last.
void ReadLayer(const Gdal& g, OGRLayerH layer, TLinesReading& reading) {
    // The read position is kept in the layer, so it is set back to the start before the loop.
    g.resetReading(layer);
    for (OGRFeatureH f = g.nextFeature(layer); f != nullptr; f = g.nextFeature(layer)) {
        // Owns the feature for one turn of the loop, so it is freed on continue and on a thrown
        // Failure as well.
        const std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, std::function<void(OGRFeatureH)>> feature(
            f, [&g](OGRFeatureH h) { g.featureDestroy(h); });
        // Borrowed from the feature: it must not be destroyed here and is valid only while the
        // feature lives.
        OGRGeometryH geometry = g.geometryOf(f);
        // Flattening drops the height and measure variants, so a line string with altitudes still
        // counts. A multi line string does not match and is skipped.
        if (geometry == nullptr || g.flatten(g.geometryType(geometry)) != wkbLineString) {
            continue; // points and areas are no planned lines
        }
        // Counts the accepted lines from 1, across all layers read into the same result; skipped
        // features take no number. In a file with a point and then two lines, the second line is
        // number 2 in the messages.
        const std::size_t place = reading.lines.size() + 1;
        // Tested before the line is added, so the list does not grow past the limit. One line too
        // many fails the whole reading instead of cutting it short.
        if (reading.lines.size() == kLinesLimit) {
            Fail("линий больше предела в " + std::to_string(kLinesLimit));
        }
        const int count = g.pointCount(geometry);
        if (count < 2) {
            Fail("линия " + std::to_string(place) + " в файле: меньше двух точек");
        }
        TExchangeLine line;
        // Points between the ends are dropped: (0,0), (5,1), (10,0) becomes the straight line from
        // (0,0) to (10,0). The count check above guarantees that the two ends are separate
        // entries.
        line.points = {{g.getX(geometry, 0), g.getY(geometry, 0)},
                       {g.getX(geometry, count - 1), g.getY(geometry, count - 1)}};
        for (const TExchangePoint& p : line.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                Fail("линия " + std::to_string(place) + " в файле: точка не число");
            }
        }
        line.number = std::int32_t(place);
        const int number = g.featureFieldIndex(f, "number");
        if (number >= 0 && g.fieldSet(f, number)) {
            const double value = g.fieldAsDouble(f, number);
            // Read as a double so that a fraction or an oversized value is noticed: 7.0 gives 7,
            // and 7.5 is refused. NaN fails the first comparison because it is unequal to itself,
            // and infinities fail the range. The range must be tested before the cast, which is
            // undefined for a value that does not fit.
            if (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) {
                Fail("линия " + std::to_string(place) + " в файле: номер — не целое число");
            }
            line.number = std::int32_t(value);
        }
        const int name = g.featureFieldIndex(f, "name");
        if (name >= 0 && g.fieldSet(f, name)) {
            // The returned text is GDAL's own storage, so it is copied into the line before the
            // feature is destroyed.
            line.name = g.fieldAsString(f, name);
        }
        reading.lines.push_back(std::move(line));
    }
}

} // namespace

// Takes the file's contents, and crs is the exercise's system, empty when the map has none. The
// coordinates are returned as they stand in the file; degrees tells the caller that they are
// longitude and latitude. When problem is set, lines is empty and degrees has no meaning.
TLinesReading ReadPlannedLinesFromBytes(const std::string& bytes, const std::string& crs) {
    TLinesReading reading;
    try {
        if (bytes.empty()) {
            Fail("файл пуст");
        }
        const Gdal& g = NeedGdal();
        const QuietErrors quiet(g);
        // GDAL reads a memory file in place: the bytes stay ours and outlive it.
        const std::string name = "/vsimem/lovremina-lines-" + std::to_string(g_memoryFiles++);
        // The casts are needed because the function takes a mutable buffer; the dataset below is
        // opened read-only. FALSE leaves the ownership of the bytes with the caller.
        VSILFILE* file =
            g.fileFromMemBuffer(name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                vsi_l_offset(bytes.size()), FALSE);
        if (file == nullptr) {
            Fail("файл не прочитан" + GdalSays(g));
        }
        // Closes just this handle. The memory file stays reachable by its name, and that is how
        // openEx finds it.
        g.closeL(file);
        // Declared before the dataset's owner and so destroyed after it: the dataset closes first,
        // then the name is removed. It also runs when opening fails.
        const std::unique_ptr<const std::string, std::function<void(const std::string*)>> unlink(
            &name, [&g](const std::string* n) { g.unlink(n->c_str()); });
        // The list, ended by null, restricts GDAL to these two drivers, so a file in another
        // format is refused even if GDAL could read it.
        const char* const drivers[] = {"GPX", "GeoJSON", nullptr};
        GDALDatasetH dataset =
            g.openEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (dataset == nullptr) {
            Fail("это не GPX и не GeoJSON");
        }
        const std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, std::function<void(GDALDatasetH)>> open(
            dataset, [&g](GDALDatasetH d) { g.close(d); });
        const std::string driver = g.driverShortName(g.datasetDriver(dataset));
        const bool gpx = driver == "GPX";
        if (gpx) {
            if (crs.empty()) {
                Fail(
                    "GPX хранит широту и долготу, а карта не привязана к системе координат. Откройте план, в "
                    "котором «ground» задаёт «crs» и «origin»");
            }
            // Only routes are taken as planned lines; tracks and waypoints in the file are not
            // looked at. Without a routes layer the list stays empty and the check further down
            // reports it.
            OGRLayerH routes = g.layerByName(dataset, "routes");
            if (routes != nullptr) {
                ReadLayer(g, routes, reading);
            }
            reading.degrees = true;
        } else {
            // The lines are collected before the layer's system is judged. That is harmless,
            // because a Failure empties the list again in the handler.
            const int layers = g.layerCount(dataset);
            for (int i = 0; i < layers; ++i) {
                OGRLayerH layer = g.layer(dataset, i);
                ReadLayer(g, layer, reading);
                OGRSpatialReferenceH srs = g.layerSrs(layer);
                if (crs.empty()) {
                    // A GeoJSON that names no system is in WGS 84's degrees by its standard. The
                    // trainer's own plan from a local grid names none either, its places the grid's
                    // metres: it is known by its layer's name.
                    const bool geographic = srs == nullptr || g.srsIsGeographic(srs);
                    // A plan written from a local grid comes back with its metres unchanged and
                    // degrees left false: a point saved as (120, 40) is read as (120, 40). The
                    // same layer name does not help if the layer names a projected system.
                    if (geographic && std::string(g.layerName(layer)) == kPlanLayer) {
                        continue; // the local grid's own: the places are its metres
                    }
                    Fail(std::string(geographic ? "места в файле даны долготой и широтой WGS 84, как в любом "
                                                  "GeoJSON без «crs»"
                                                : "места в файле даны в системе координат") +
                         ", а карта не привязана к системе координат. Откройте план, в котором «ground» "
                         "задаёт «crs» и «origin»");
                }
                if (srs == nullptr || g.srsIsGeographic(srs)) {
                    reading.degrees = true; // GeoJSON without a "crs" is WGS 84
                    continue;
                }
                // The crs is not empty on this path, so the handle is not null. Projected
                // coordinates are accepted only in the exercise's own system, as nothing here
                // reprojects them.
                const Srs own = MakeSrs(g, crs);
                if (!g.srsIsSame(srs, own.get())) {
                    Fail("места в файле даны в другой системе координат, чем у упражнения");
                }
            }
        }
        if (reading.lines.empty()) {
            Fail(gpx ? "в файле нет маршрутов" : "в файле нет линий");
        }
    } catch (const Failure& failure) {
        // Drops the lines gathered before the failure, so that a caller does not get half a plan.
        reading.lines.clear();
        reading.problem = failure.problem;
    }
    return reading;
}

// The file is read whole under a size limit, and GDAL then sees only its bytes, not the path. The
// string is built with an explicit length, so a zero byte in the file does not cut it short.
TLinesReading ReadPlannedLines(const std::string& path, const std::string& crs) {
    const TLimitedFile file = ReadLimitedFile(path, kLinesFileLimit);
    if (!file.problem.empty()) {
        TLinesReading reading;
        reading.problem = file.problem;
        return reading;
    }
    return ReadPlannedLinesFromBytes(std::string(file.bytes.constData(), std::size_t(file.bytes.size())),
                                     crs);
}

// Here GDAL opens the path itself, with any raster driver it has. The result holds either a grid
// or a problem: the grid is attached as the last step, so a failure leaves it empty.
TGridReading ReadDepthGrid(const std::string& path, const std::string& crs) {
    TGridReading reading;
    try {
        const Gdal& g = NeedGdal();
        const QuietErrors quiet(g);
        GDALDatasetH dataset =
            g.openEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (dataset == nullptr) {
            Fail("это не сетка, которую читает GDAL (GeoTIFF, ASCII grid, BAG)" + GdalSays(g));
        }
        const std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, std::function<void(GDALDatasetH)>> open(
            dataset, [&g](GDALDatasetH d) { g.close(d); });
        double transform[6] = {};
        // A raster without a placement is refused here, because its cells could not be put on the
        // map.
        if (g.geoTransform(dataset, transform) != CE_None) {
            Fail("у сетки нет привязки к местности");
        }
        // A grid a survey office hands out runs north up; a turned one would need resampling first.
        if (transform[2] != 0 || transform[4] != 0 || !(transform[1] > 0) || !(transform[5] < 0)) {
            // The two size tests are written as negated comparisons so that NaN is refused along
            // with zero and the wrong sign.
            Fail("сетка повёрнута или перевёрнута: нужна сетка севером вверх");
        }
        // Held in 64 bits for the product below: 50000 by 50000 is 2500000000 cells, more than a
        // 32-bit int can hold.
        const std::int64_t columns = g.rasterXSize(dataset);
        const std::int64_t rows = g.rasterYSize(dataset);
        if (g.rasterCount(dataset) < 1 || columns < 1 || rows < 1) {
            Fail("в сетке нет глубин");
        }
        // Tested before the depths are allocated, so the header of a huge grid cannot make the
        // program reserve the memory for it.
        if (columns * rows > kGridCellsLimit) {
            Fail("в сетке " + std::to_string(columns) + " × " + std::to_string(rows) +
                 " ячеек, больше предела в " + std::to_string(kGridCellsLimit));
        }
        OGRSpatialReferenceH srs = g.datasetSrs(dataset);
        // The systems are compared only when both are known. A grid that names none, or a map
        // without one, is accepted with its coordinates as they are.
        if (srs != nullptr && !crs.empty()) {
            // A BAG names its vertical datum beside the horizontal system; only the latter places cells.
            const Srs horizontal(g.srsClone(srs), [&g](OGRSpatialReferenceH h) { g.srsRelease(h); });
            // The handle from datasetSrs belongs to the dataset, so the vertical part is stripped
            // from a clone.
            if (!horizontal || g.srsStripVertical(horizontal.get()) != OGRERR_NONE) {
                Fail("система координат сетки не прочитана" + GdalSays(g));
            }
            const Srs own = MakeSrs(g, crs);
            if (!g.srsIsSame(horizontal.get(), own.get())) {
                Fail("сетка дана в другой системе координат, чем упражнение");
            }
        }
        auto grid = std::make_shared<SurveyRules::SeabedGrid>();
        grid->columns = columns;
        grid->rows = rows;
        grid->west = transform[0];
        grid->north = transform[3];
        // The reverse of the transform in WriteDepthGeoTiff: a row step of -5 in the file becomes
        // a cell height of 5, and the rows still run from north to south.
        grid->cellWidth = transform[1];
        grid->cellHeight = -transform[5];
        grid->depths.resize(std::size_t(columns * rows));
        GDALRasterBandH band = g.rasterBand(dataset, 1);
        // Only the first band is read, and GDAL converts its values to float whatever type the
        // file stores.
        if (g.rasterIo(band, GF_Read, 0, 0, int(columns), int(rows), grid->depths.data(), int(columns),
                       int(rows), GDT_Float32, 0, 0) != CE_None) {
            Fail("глубины не прочитаны" + GdalSays(g));
        }
        int hasNoData = 0;
        // The value alone cannot tell whether the band declares one, so the flag is what decides
        // in the loop.
        const double noData = g.noData(band, &hasNoData);
        // A BAG's first band is elevation, positive up by its standard: the sea floor lies below the
        // datum, so its depth is the height's negative (0 - h, so that a zero height is no "-0").
        const bool heights = std::string(g.driverShortName(g.datasetDriver(dataset))) == "BAG";
        for (float& depth : grid->depths) {
            // The cells were rounded to float on reading, so the declared value is rounded the
            // same way: 0.1 as a double does not equal 0.1 read as a float. The test comes before
            // the sign change below, which would hide the match. Empty and non-finite cells all
            // become NaN, the single mark for a cell without a depth.
            if ((hasNoData != 0 && double(depth) == double(float(noData))) || !std::isfinite(depth)) {
                // In formats other than BAG the remaining values are kept with their sign, taken
                // as depths already.
                depth = std::nanf("");
            } else if (heights) {
                depth = 0.0F - depth;
            }
        }
        reading.grid = std::move(grid);
    } catch (const Failure& failure) {
        reading.problem = failure.problem;
    }
    return reading;
}

// Only reads the flag and does not start a load, so asking is cheap and changes nothing.
bool GdalLoaded() {
    return g_loaded;
}
