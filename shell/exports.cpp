// The two loaders under their plain names in the executable's symbol table, beside the
// dialog procedures (which are plain-named already): whatever looks the program's
// entry points up by name finds them there.
#include "image/image.h"
#include "model3ds/model3ds.h"

void ExportLoadImageFile(char* name, ImageData* image) __asm__("LoadImageFile");
void ExportLoadImageFile(char* name, ImageData* image) { LoadImageFile(name, image); }

void ExportLoad3dsFile(char* name, ModelData* model) __asm__("Load3dsFile");
void ExportLoad3dsFile(char* name, ModelData* model) { Load3dsFile(name, model); }
