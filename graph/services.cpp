#include "graph/services.h"

#include "util/slots.h"

namespace {

using slots::missing;
using slots::quiet;

// file-local: the stand-ins of this file's slot table
constexpr GraphServices kStandIns = {
    .io =
        {
            .create = missing<"__cell_io_create", &GraphIoServices::create>,
            .panelCreator = missing<"__cell_io_GetPanelCreator", &GraphIoServices::panelCreator>,
            .descSave = missing<"__cell_io_descSave", &GraphIoServices::descSave>,
        },
    .draw =
        {
            .create = missing<"__cell_draw_create", &GraphDrawServices::create>,
            .texRelease = missing<"__drawImageTexRelease", &GraphDrawServices::texRelease>,
            .texFilterAll = missing<"__drawImageTexFilterAll", &GraphDrawServices::texFilterAll>,
            .curveViewFree = missing<"Filter1DViewFree", &GraphDrawServices::curveViewFree>,
            .layerKindInit = missing<"__drawLayerKindInit", &GraphDrawServices::layerKindInit>,
            .layerSlotsImage = missing<"__drawLayerSlotsImage", &GraphDrawServices::layerSlotsImage>,
            .layerSlotsGraph = missing<"__drawLayerSlotsGraph", &GraphDrawServices::layerSlotsGraph>,
            .layerKindFree = quiet<&GraphDrawServices::layerKindFree>,
            .viewStateFree = quiet<&GraphDrawServices::viewStateFree>,
        },
    .area =
        {
            .create = missing<"__cell_draw_area_new", &GraphAreaServices::create>,
            .tabRemove = missing<"__drawTabRemove", &GraphAreaServices::tabRemove>,
            .tabSelect = missing<"__drawTabSelect", &GraphAreaServices::tabSelect>,
            .modePageRefresh = missing<"__drawModePageRefresh", &GraphAreaServices::modePageRefresh>,
        },
    .proc =
        {
            .convCreate = missing<"__cell_conv_create", &GraphProcServices::convCreate>,
            .bitmapCreate = missing<"__cell_conv_bitmap_create", &GraphProcServices::bitmapCreate>,
            .sliceCreate = missing<"__cell_2Dto1D_create", &GraphProcServices::sliceCreate>,
            .chainDataReset = missing<"__cell_chain_data_reset", &GraphProcServices::chainDataReset>,
            .convMethodNop = missing<"__conv_method_nop", &GraphProcServices::convMethodNop>,
            .geomParamsInit = missing<"__geom_params_init", &GraphProcServices::geomParamsInit>,
        },
    .shell =
        {
            .statusSet = quiet<&GraphShellServices::statusSet>,  // no windows, no status line
            .statusHold = missing<"GUIBoardStatusHold", &GraphShellServices::statusHold>,
            .layout = missing<"GUIBoardLayout", &GraphShellServices::layout>,
            .redrawAll = missing<"gwRedrawAll", &GraphShellServices::redrawAll>,
            .windowShow = missing<"__board_windowShow", &GraphShellServices::windowShow>,
            .ctrlAttach = missing<"__guiCtrl_attach", &GraphShellServices::ctrlAttach>,
            .panelRefresh = missing<"__cell_panel_refresh", &GraphShellServices::panelRefresh>,
            .ctrlListFree = missing<"__guiCtrl_list_free", &GraphShellServices::ctrlListFree>,
            .ctrlPanelHost = missing<"__cell_ctrl_panelHost", &GraphShellServices::ctrlPanelHost>,
            .ctrlPosSet = missing<"__cell_ctrl_pos_set", &GraphShellServices::ctrlPosSet>,
        },
};

constinit GraphServices gServices = kStandIns;

}  // namespace

// port.cpp and status.cpp read each slot through this reference at the moment of the call; a
// caller that copied a slot would keep it past a later replacement.
const GraphServices& __graphServices() { return gServices; }
// kStandIns is constexpr and never written, so this always returns the table exactly as built
// above.
const GraphServices& __graphServicesStandIns() { return kStandIns; }

// Each part overload writes only its own member of gServices, so the libraries can register in any
// order without touching each other's slots.
int __graphServicesSet(const GraphIoServices& part) { return slots::take(gServices.io, part, "__graphServicesSet"); }
int __graphServicesSet(const GraphDrawServices& part) {
  return slots::take(gServices.draw, part, "__graphServicesSet");
}
int __graphServicesSet(const GraphAreaServices& part) {
  return slots::take(gServices.area, part, "__graphServicesSet");
}
int __graphServicesSet(const GraphProcServices& part) {
  return slots::take(gServices.proc, part, "__graphServicesSet");
}
int __graphServicesSet(const GraphShellServices& part) {
  return slots::take(gServices.shell, part, "__graphServicesSet");
}
// Replaces all five parts in one call.
int __graphServicesSet(const GraphServices& table) { return slots::take(gServices, table, "__graphServicesSet"); }
