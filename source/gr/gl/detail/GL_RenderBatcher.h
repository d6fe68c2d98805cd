#pragma once

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>
#include <vector>

namespace gr
{
namespace gl
{

class GL_BatchHost;

/**
 * Collects consecutive 2D items (lines, untextured quads, image quads) that
 * can share one draw call and draws them with one dynamic primitive of the
 * context. An item joins the pending batch only when it matches the batch
 * in kind, line width (lines), image, shader, whether it carries texture
 * coordinates and colours, and the context's current clip rectangle, alpha,
 * colour saturation, world transform and world-space flag; otherwise the
 * pending batch is drawn first. Image quads of other images join too where
 * the context has a form of the batch's shader for one image more
 * (GL_ContextBase::multiImageShader), up to the context's fragment texture
 * units: the batch is then drawn with that form, every image bound and each
 * quad's vertices saying which image it takes, with the pixels each quad
 * would have in a batch of its own. A form costs more per pixel the more
 * images it takes (a software rasterizer samples each of them at every
 * fragment), and one call of it saves the calls of the batch's runs of
 * quads of one image: a quad joins a batch of several images only where its
 * pixels are no more than the one call it would save pays for
 * (multiImagePixelsPerCall of the form), so larger quads are drawn in
 * batches of fewer images; and a batch of several images whose pixels come
 * to more than the calls it saves pay for is drawn with a call per run of
 * quads of one image instead. Scratch arrays keep their capacity, so
 * steady-state drawing does not allocate.
 *
 * One per context. Main thread only.
 */
class GL_RenderBatcher
{
public:
	/** Item kinds. */
	enum Type
	{
		/** Two vertices per item. */
		TYPE_LINES = 0,
		/** Untextured quads of four corners. */
		TYPE_QUADS = 1,
		/** Image quads of four corners. */
		TYPE_IMAGE_QUADS = 2,
	};

	/**
	 * Pixels of the target that one draw call saved pays for in a form of
	 * samplers images (2, 4, 8 or 16): what the form costs beyond a form of
	 * one image for that many pixels equals what one draw call costs. A quad
	 * joins a batch of several images only where it (and the batch's
	 * largest) covers no more than this in the batch's form; and a batch of
	 * several images is drawn in one call of its form only where its quads
	 * cover no more than this per draw call it saves (its runs of quads of one
	 * image, less one), otherwise with a call per run.
	 *
	 * Each is where the two ways of drawing cost the same, measured with the
	 * sprite benchmark (1,000 blended S x S sprites, sprite i of image i mod
	 * N, each its own run; Release, the software rasteriser, all threads'
	 * CPU time a frame, medians of 3 interleaved rounds; one call of the form
	 * against a call a sprite, ms; sizes 8, 16, 32 and 64 in one run, the
	 * others in another):
	 *
	 *   form  S:  6    7    8    10   12   16   20   24   32   40   48   64
	 *   2        1.7  2.0  2.1  2.9  3.6  5.2  7.5  9.9  14.5 22.4 30.1 47.8
	 *   calls    8.3  7.0  5.9  7.3  8.9  10.0 12.6 13.8 17.2 24.0 30.7 41.1
	 *   4        2.4  3.1  3.3  4.9  6.1  8.5  13.5 17.5 25.7
	 *   calls    7.8  7.6  5.9  8.4  8.7  9.7  12.1 14.1 17.3
	 *   8        3.4  4.3  4.7  6.7  8.3  12.5 18.6
	 *   calls    8.2  7.2  5.7  8.2  9.4  9.8  12.5
	 *   16       5.6  6.6  7.5  10.7
	 *   calls    6.6  7.4  6.5  8.5
	 *
	 * The pair form pays up to between 40 x 40 and 48 x 48 pixels (at 2,304
	 * the two are within 2%; 2,048 is taken), four images between 16 x 16
	 * and 20 x 20 (about 320),
	 * eight between 12 x 12 and 16 x 16 (about 176), sixteen between 7 x 7
	 * and 8 x 8 (about 56). A form is dearer per pixel than its image count
	 * says for few images and about as dear for many: no one budget of
	 * samples fits them all.
	 *
	 * @return The pixels for samplers; 0 for a count that is no form.
	 */
	static constexpr int multiImagePixelsPerCall(int samplers)
	{
		return samplers == 2 ? 2048 : samplers == 4 ? 320 : samplers == 8 ? 176 : samplers == 16 ? 56 : 0;
	}

	/** Most images one batch takes (the forms of GL_BatchHost::multiImageShader go up to it). */
	static constexpr int MAX_BATCH_IMAGES = 16;

	/**
	 * Samplers of the form of GL_BatchHost::multiImageShader that draws
	 * images (2 up to MAX_BATCH_IMAGES): the least of 2, 4, 8 and 16 not
	 * below images.
	 */
	static int multiImageFormSize(int images);

	/**
	 * Empty batcher drawing for host, counting image quads and batches in
	 * statistics (neither owned; both outlive the batcher).
	 */
	GL_RenderBatcher(GL_BatchHost* host, Context::Statistics& statistics);

	/** Releases the references; does not draw. */
	~GL_RenderBatcher();

	/**
	 * Adds one item. Positions are two (lines) or four corners (top-left,
	 * top-right, bottom-left, bottom-right) in normalised device
	 * coordinates; uvs and colors (0..255 per channel) may be null.
	 */
	void render(Type type, Shader* shader, math::float3 const* positions, math::float2 const* uvs,
		math::float4 const* colors, Image* image, int lineWidth);

	/**
	 * Draws the pending batch, if any, and empties it. A batch without a
	 * shader and without an image is dropped. Re-entrant calls do nothing.
	 */
	void flush();

	/** Drops the pending batch without drawing it. */
	void reset();

	/** The batch's first image, null when none. */
	Image* getImage() const { return m_images.empty() ? nullptr : m_images[0].ptr(); }

	/** Whether image is one of the pending batch's images. */
	bool holdsImage(Image const* image) const { return image && imageIndex(image) >= 0; }

	/** Images of the pending batch. */
	int imageCount() const { return int(m_images.size()); }

	/** True while items wait to be drawn. */
	bool pending() const { return !m_positions.empty(); }

	/** Vertices waiting to be drawn. */
	int pendingVertices() const { return int(m_positions.size()); }

private:
	RenderState2D m_state;
	Type m_type;
	GL_BatchHost* m_host;
	Context::Statistics& m_statistics;
	/** The batch's images, in the order they joined (index 0 is BASEMAP). */
	std::vector<lang::Ptr<Image>> m_images;
	/** The shader the items asked for. */
	lang::Ptr<Shader> m_shader;
	/** Its form for the batch's images, which draws a batch of several. */
	lang::Ptr<Shader> m_multiShader;
	int m_lineWidth;
	std::vector<math::float3> m_positions;
	std::vector<math::float2> m_uvs;
	std::vector<math::float4> m_colors;
	/** Per vertex of a batch of several images: (index of its image, 0). */
	std::vector<math::float2> m_imageIndices;
	bool m_idle;

	/** The batch's largest quad, in pixels of the target. */
	float m_largestQuad = 0.f;
	/** Pixels of the target the batch's quads cover, summed. */
	float m_batchPixels = 0.f;
	/** Runs of consecutive image quads of one image in the batch. */
	int m_runs = 0;
	/** Index of the image of the batch's last image quad. */
	int m_lastImage = 0;

	bool matches(Type type, Shader* shader, bool hasUvs, bool hasColors, Image* image, int lineWidth, float quadPixels);
	/** Pixels of the target a quad of four corners covers under the context's current transforms. */
	float quadPixels(math::float3 const* corners) const;
	/** Whether quads of quadPixels (and the batch's largest) are small enough for a form of samplers. */
	bool fillAllows(int samplers, float quadPixels) const;
	/** Index of image among the batch's images, -1 when it is not one. */
	int imageIndex(Image const* image) const;
	void add(Type type, Shader* shader, math::float3 const* positions, math::float2 const* uvs,
		math::float4 const* colors, Image* image, int lineWidth);
	void empty();
	/** Whether the pending batch of several images costs less in one call of its form than a call per run (multiImagePixelsPerCall). */
	bool multiImagePays() const;
	/**
	 * Draws count pending vertices from first with a form of baseShader
	 * (GL_ContextBase::fragmentForm), images bound to its samplers; with
	 * more than one image the vertices' image indices go too.
	 */
	void draw(int first, int count, Shader* baseShader, Image* const* images, int imageCount);

	GL_RenderBatcher(GL_RenderBatcher const&) = delete;
	GL_RenderBatcher& operator=(GL_RenderBatcher const&) = delete;
};

} // gl
} // gr
