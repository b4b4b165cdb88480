// What the views ask of the processing cells (the convertor's scale fields, smoothing and
// pixel size). The processing cells replace the table at start-up (util/slots.h); until then
// each slot does nothing.
#pragma once

struct Cell;
struct GeomParams;
struct FrmDataDesc;

struct DrawProcOps {
  // Shows the X or the Y scale of the geometry in its convertor's panel.
  void (*scaleXShow)(GeomParams* geometry);
  void (*scaleYShow)(GeomParams* geometry);
  // Shows the angle of the geometry in its convertor's panel.
  void (*angleShow)(GeomParams* geometry);
  void (*smoothToggle)(Cell* convertor);
  // {1 / width, 1 / height} of the description.
  void (*pixelSize)(const FrmDataDesc* desc, double out[2]);
};

const DrawProcOps& __drawProcOps();
int __drawProcOpsSet(const DrawProcOps& ops);
const DrawProcOps& __drawProcOpsStandIns();
