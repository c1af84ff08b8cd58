// Model textures and drawing: one GL texture per material, and every frame the
// model evaluated and drawn through its first camera with client-side vertex arrays
// straight out of the arena. No lighting: a mesh's look is its texture modulated by
// the current colour.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "model3ds/model3ds.h"

// Every material gets a texture name, with or without a map, so that binding it
// is always valid; a material without a map gets a texture without an image.
void LoadModelTextures(ModelData* model) {
  for (int i = 0; i < model->materialCount; i++) {
    MaterialData* mat = model->materials[i];
    if (mat->mapName[0] != 0) LoadImageFile(mat->mapName, &mat->image);
    glGenTextures(1, &mat->textureId);
    glBindTexture(GL_TEXTURE_2D, mat->textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Mipmaps are built although the filter never samples them. Without pixels
    // (no map, or a map that could not be decoded) there is nothing to upload.
    if (mat->image.pixels != nullptr && mat->image.width > 0 && mat->image.height > 0)
      gluBuild2DMipmaps(GL_TEXTURE_2D, 4, mat->image.width, mat->image.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, mat->image.pixels);
  }
}

// A mesh with per-face materials is drawn in one call with the fixed texture name
// 1, whatever holds that name; the per-face table is never used for drawing.
static void BindMeshTexture(const MeshData* mesh) {
  if (mesh->flags & kPerFaceMaterials)
    glBindTexture(GL_TEXTURE_2D, 1);
  else if (mesh->material != nullptr)
    glBindTexture(GL_TEXTURE_2D, mesh->material->textureId);
}

void DrawMeshes() {
  static const GLfloat white[4] = {1, 1, 1, 1};
  for (int i = 0; i < drawModel->meshCount; i++) {
    MeshData* mesh = drawModel->meshes[i];
    glPushMatrix();
    // The colour is not restored: it stays white for the later meshes and the
    // rest of the frame.
    if (mesh->nodeId == kWhiteNodeId) glColor3fv(white);
    glMultMatrixf(mesh->transform);
    mesh->flags &= kPerFaceMaterials;
    BindMeshTexture(mesh);
    // A mesh without points or faces has nothing to draw. A point array of zero points
    // still leaves `vertices` set (to an empty block), so the count decides: faces
    // would otherwise draw vertex 0 from outside it.
    if (mesh->vertices != nullptr && mesh->vertexCount > 0 && mesh->faces != nullptr &&
        mesh->faceCount > 0) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, mesh->vertices);
      if (mesh->texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, mesh->texCoords);
      }
      if (mesh->normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, mesh->normals);
      }
      glDrawElements(modelLineMode == 1 ? GL_LINES : GL_TRIANGLES, mesh->faceCount * 3,
                     GL_UNSIGNED_SHORT, mesh->faces);
      glFlush();
      glDisableClientState(GL_VERTEX_ARRAY);
      if (mesh->texCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      if (mesh->normals) glDisableClientState(GL_NORMAL_ARRAY);
    }
    glPopMatrix();
  }
}

// The up vector lies in the x-z plane: roll 0 is +z up (the file's z-up world),
// and the roll turns it towards +x.
int DrawModel(ModelData* model, float frame) {
  drawModel = model;
  if (static_cast<float>(model->kfEnd) < frame) return 1;
  if (model->cameraCount < 1) return 0;  // no view to draw through
  AnimateModel(frame);
  const CameraData* cam = model->cameras[0];
  gluLookAt(cam->position[0], cam->position[1], cam->position[2], cam->target[0], cam->target[1],
            cam->target[2], std::sin(cam->roll), 0, std::cos(cam->roll));
  DrawMeshes();
  return 0;
}
