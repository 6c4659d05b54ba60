#pragma once
// The looks of snapshot mode, as CPU effects registered with the engine under their shader
// names, so a material made from one of these names draws through it (engine::Graphics::Blit).
//
//   shader                  passes  reads                                   look
//   Snapshot/Base           1                                               the picture as it is
//   Snapshot/Greyscale      1                                               luma grey
//   Snapshot/Sepia          1                                               old-photo brown
//   Snapshot/GaussianBlur   2       "_KernelSize" (taps)                    0 horizontal, 1
//   vertical Snapshot/EdgeBlur       2       "_KernelSize"                           the same blur,
//   fading in
//                                                                           from a sharp centre
//   Snapshot/Silhouette     1                                               dark shapes against a
//                                                                           sunset sky
//   Snapshot/EdgeDetect     1                                               ink outlines on paper
//   Snapshot/Neon           1                                               glowing coloured edges
//                                                                           on black
//   Snapshot/Bloom          4       "_KernelSize", "_Spread", "_SrcTex"     0 keep the bright
//   parts,
//                                                                           1/2 blur them, 3 add
//                                                                           them to "_SrcTex"
//   Snapshot/PixelNES       1                                               a 64-colour dithered
//                                                                           palette, block by block
//   Snapshot/PixelSNES      1                                               a 512-colour palette
//   Snapshot/PixelGB        1                                               four shades of green
//   Snapshot/CRTScreen      1       "_Brightness", "_Contrast"              scanlines, phosphor
//                                                                           stripes, curved-glass
//                                                                           vignette
//   Snapshot/Painting       1                                               flat brush strokes
//   Snapshot/Pride          1                                               rainbow stripes over it
//
// Blur widths ("_Spread", the blur's tap distance) are given for a frame whose short side is
// 1080 pixels and scale with the picture, so an import preview looks like the frame it stands
// for. Every pass writes every pixel of its destination; a source of another size is sampled
// the way a plain blit samples it.
#include <array>
#include <string_view>

namespace snapshot {

inline constexpr std::string_view kBaseShader = "Snapshot/Base";
inline constexpr std::string_view kGreyscaleShader = "Snapshot/Greyscale";
inline constexpr std::string_view kSepiaShader = "Snapshot/Sepia";
inline constexpr std::string_view kGaussianBlurShader = "Snapshot/GaussianBlur";
inline constexpr std::string_view kEdgeBlurShader = "Snapshot/EdgeBlur";
inline constexpr std::string_view kSilhouetteShader = "Snapshot/Silhouette";
inline constexpr std::string_view kEdgeDetectShader = "Snapshot/EdgeDetect";
inline constexpr std::string_view kNeonShader = "Snapshot/Neon";
inline constexpr std::string_view kBloomShader = "Snapshot/Bloom";
inline constexpr std::string_view kPixelNESShader = "Snapshot/PixelNES";
inline constexpr std::string_view kPixelSNESShader = "Snapshot/PixelSNES";
inline constexpr std::string_view kPixelGBShader = "Snapshot/PixelGB";
inline constexpr std::string_view kCRTScreenShader = "Snapshot/CRTScreen";
inline constexpr std::string_view kPaintingShader = "Snapshot/Painting";
inline constexpr std::string_view kPrideShader = "Snapshot/Pride";

inline constexpr std::array<std::string_view, 15> kAllShaders = {
    kBaseShader,       kGreyscaleShader,  kSepiaShader,     kGaussianBlurShader, kEdgeBlurShader,
    kSilhouetteShader, kEdgeDetectShader, kNeonShader,      kBloomShader,        kPixelNESShader,
    kPixelSNESShader,  kPixelGBShader,    kCRTScreenShader, kPaintingShader,     kPrideShader};

// Registers the fifteen effects; registering again replaces them with the same effects.
void RegisterSnapshotShaders();

}  // namespace snapshot
