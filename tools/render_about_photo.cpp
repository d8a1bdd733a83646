// Renders the About window's photograph: a small satellite's structure frame
// (two units tall: four corner rails, cross members, a solar panel on one
// side and the board stack seen through the open side) on a bench, in grey.
//   render_about_photo OUT.jpg
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 204;

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Unit(Vec a)
{
    const double n = std::sqrt(Dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

// A flat polygon of the model with its grey level before lighting.
struct Face {
    std::vector<Vec> corners;
    double grey;
    double gloss = 0.0;
};

// Model space in centimetres: x to the right face, y to the back, z up.
class Model {
public:
    void Box(Vec low, Vec high, double grey, double gloss = 0.0)
    {
        const double x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
        faces_.push_back({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, grey, gloss});
        faces_.push_back({{{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}, grey, gloss});
        faces_.push_back({{{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}, grey, gloss});
        faces_.push_back({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, grey, gloss});
        faces_.push_back({{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, grey, gloss});
        faces_.push_back({{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, grey, gloss});
    }
    void Quad(std::vector<Vec> corners, double grey, double gloss = 0.0)
    {
        faces_.push_back({std::move(corners), grey, gloss});
    }
    const std::vector<Face>& faces() const { return faces_; }

private:
    std::vector<Face> faces_;
};

Model BuildFrame()
{
    Model m;
    const double half = 5.0, rail = 0.85, height = 22.7, lip = 0.5;
    const double aluminium = 0.78;

    // Corner rails, standing a little proud of the frame at both ends.
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) {
            const double x0 = sx < 0 ? -half : half - rail, y0 = sy < 0 ? -half : half - rail;
            m.Box({x0, y0, 0.0}, {x0 + rail, y0 + rail, height}, aluminium, 0.5);
        }
    // Cross members at the bottom, the middle and the top.
    for (double z : {lip, height / 2 - 0.3, height - lip - 0.6}) {
        m.Box({-half + rail, -half, z}, {half - rail, -half + 0.35, z + 0.6}, aluminium * 0.95, 0.4);
        m.Box({-half + rail, half - 0.35, z}, {half - rail, half, z + 0.6}, aluminium * 0.95, 0.4);
        m.Box({-half, -half + rail, z}, {-half + 0.35, half - rail, z + 0.6}, aluminium * 0.95, 0.4);
        m.Box({half - 0.35, -half + rail, z}, {half, half - rail, z + 0.6}, aluminium * 0.95, 0.4);
    }
    // The board stack inside, seen through the open front.
    for (int board = 0; board < 7; ++board) {
        const double z = 2.2 + board * 2.75;
        m.Box({-half + 0.9, -half + 0.9, z}, {half - 0.9, half - 0.9, z + 0.16}, board % 3 == 1 ? 0.32 : 0.42);
        // A few parts on each board.
        for (int part = 0; part < 3; ++part) {
            const double px = -3.2 + part * 2.4 + (board % 2) * 0.6;
            m.Box({px, -3.0 + part * 0.8, z + 0.16}, {px + 1.3, -1.8 + part * 0.8, z + 0.16 + 0.35 + 0.2 * part},
                  0.18 + 0.08 * part, 0.3);
        }
        // Stacking connector at the back.
        m.Box({-2.5, 2.6, z + 0.16}, {2.5, 3.3, z + 1.1}, 0.22);
    }
    // Solar panel on the left face: a board carrying two strings of cells.
    const double px = -half - 0.05;
    m.Quad({{px, -half + 0.4, 1.2}, {px, -half + 0.4, height - 1.2}, {px, half - 0.4, height - 1.2}, {px, half - 0.4, 1.2}},
           0.5, 0.1);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const double y0 = -half + 0.8 + col * 4.3, z0 = 1.8 + row * 10.3;
            const double cx = px - 0.04;
            m.Quad({{cx, y0, z0}, {cx, y0, z0 + 9.6}, {cx, y0 + 3.9, z0 + 9.6}, {cx, y0 + 3.9, z0}}, 0.12, 0.9);
            // Contact fingers across each cell.
            for (int bar = 1; bar < 6; ++bar) {
                const double z = z0 + bar * 1.6;
                m.Quad({{cx - 0.01, y0, z}, {cx - 0.01, y0, z + 0.12}, {cx - 0.01, y0 + 3.9, z + 0.12},
                        {cx - 0.01, y0 + 3.9, z}},
                       0.55);
            }
        }
    // Back panel, closed.
    const double by = half + 0.05;
    m.Quad({{-half + 0.4, by, 1.2}, {-half + 0.4, by, height - 1.2}, {half - 0.4, by, height - 1.2}, {half - 0.4, by, 1.2}},
           0.46);
    return m;
}

class Camera {
public:
    Camera()
    {
        const Vec eye{-30.0, -42.0, 26.0};
        const Vec target{0.5, 0.0, 11.5};
        eye_ = eye;
        forward_ = Unit(target - eye);
        right_ = Unit(Cross(forward_, {0, 0, 1}));
        up_ = Cross(right_, forward_);
    }
    double Depth(Vec p) const { return Dot(p - eye_, forward_); }
    QPointF Project(Vec p) const
    {
        const Vec d = p - eye_;
        const double depth = Dot(d, forward_);
        const double focal = 360.0;
        return {kWidth / 2.0 + 8.0 + focal * Dot(d, right_) / depth, kHeight / 2.0 + 2.0 - focal * Dot(d, up_) / depth};
    }
    Vec eye() const { return eye_; }

private:
    Vec eye_, forward_, right_, up_;
};

void DrawBench(QPainter& p, const Camera& camera)
{
    // Backdrop: a wall softly lit from the upper left, a bench top below.
    QRadialGradient wall(QPointF(70, 20), 320);
    wall.setColorAt(0.0, QColor(206, 206, 206));
    wall.setColorAt(1.0, QColor(92, 92, 92));
    p.fillRect(0, 0, kWidth, kHeight, wall);

    // The bench's back edge, run out to both sides of the picture.
    const double benchZ = -0.02;
    const QPointF a = camera.Project({-20, 40, benchZ}), b = camera.Project({40, 40, benchZ});
    const double slope = (b.y() - a.y()) / (b.x() - a.x());
    QPolygonF bench;
    bench << QPointF(0, a.y() - slope * a.x()) << QPointF(kWidth, a.y() + slope * (kWidth - a.x()))
          << QPointF(kWidth, kHeight) << QPointF(0, kHeight);
    QLinearGradient top(0, kHeight, 0, kHeight / 2.0);
    top.setColorAt(0.0, QColor(150, 150, 150));
    top.setColorAt(1.0, QColor(112, 112, 112));
    p.setPen(Qt::NoPen);
    p.setBrush(top);
    p.drawPolygon(bench);

    // Soft contact shadow under the frame.
    QPolygonF shadow;
    for (Vec v : {Vec{-6.5, -6.0, benchZ}, Vec{8.5, -6.0, benchZ}, Vec{9.5, 8.5, benchZ}, Vec{-6.0, 8.0, benchZ}})
        shadow << camera.Project(v);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(20, 20, 20, 28));
        QPainterPath path;
        path.addPolygon(shadow);
        p.drawPath(path);
        QPolygonF smaller;
        const QPointF centre = shadow.boundingRect().center();
        for (const QPointF& q : shadow)
            smaller << centre + (q - centre) * 0.93;
        shadow = smaller;
    }
}

void DrawModel(QPainter& p, const Camera& camera, const Model& model)
{
    const Vec light = Unit({-0.55, -0.35, 0.75});
    std::vector<const Face*> order;
    for (const Face& f : model.faces())
        order.push_back(&f);
    auto depth = [&](const Face* f) {
        double d = 0;
        for (Vec v : f->corners)
            d += camera.Depth(v);
        return d / static_cast<double>(f->corners.size());
    };
    std::sort(order.begin(), order.end(), [&](const Face* a, const Face* b) { return depth(a) > depth(b); });

    for (const Face* f : order) {
        const Vec normal = Unit(Cross(f->corners[1] - f->corners[0], f->corners[2] - f->corners[0]));
        const Vec toEye = Unit(camera.eye() - f->corners[0]);
        const double facing = Dot(normal, toEye);
        const Vec n = facing < 0 ? Vec{-normal.x, -normal.y, -normal.z} : normal;
        const double diffuse = std::max(0.0, Dot(n, light));
        // A glint where the face mirrors the light towards the camera.
        const Vec half = Unit({light.x + toEye.x, light.y + toEye.y, light.z + toEye.z});
        const double glint = f->gloss * std::pow(std::max(0.0, Dot(n, half)), 24.0);
        const double level = std::clamp(f->grey * (0.35 + 0.75 * diffuse) + glint * 0.6, 0.0, 1.0);
        const int g = static_cast<int>(level * 255.0 + 0.5);

        QPolygonF polygon;
        for (Vec v : f->corners)
            polygon << camera.Project(v);
        p.setPen(QPen(QColor(g * 3 / 4, g * 3 / 4, g * 3 / 4), 0.35));
        p.setBrush(QColor(g, g, g));
        p.drawPolygon(polygon);
    }
}

// Film grain and a slight falloff towards the corners, so the rendering reads
// as a photograph rather than a drawing.
void Develop(QImage& image)
{
    std::mt19937 random(20170711u);
    std::normal_distribution<double> grain(0.0, 3.2);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const double dx = (x - kWidth / 2.0) / kWidth, dy = (y - kHeight / 2.0) / kHeight;
            const double vignette = 1.0 - 0.35 * (dx * dx + dy * dy);
            line[x] = static_cast<uchar>(std::clamp(line[x] * vignette + grain(random), 0.0, 255.0));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_about_photo OUT.jpg\n");
        return 2;
    }
    // Drawn four times larger and scaled down, for smooth edges throughout.
    constexpr int kScale = 4;
    QImage canvas(kWidth * kScale, kHeight * kScale, QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kScale, kScale);
        const Camera camera;
        DrawBench(p, camera);
        DrawModel(p, camera, BuildFrame());
    }
    QImage photo = canvas.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_Grayscale8);
    Develop(photo);
    if (!photo.save(QString::fromLocal8Bit(argv[1]), "JPEG", 88)) {
        std::fprintf(stderr, "render_about_photo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
