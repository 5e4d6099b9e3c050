// The PDF of a class's timetable, made on the device: the grid element drawn to an image
// (twice its screen resolution, white background) and put on an A4 landscape page within
// 10 mm margins. jspdf and html2canvas are loaded only when a PDF is asked for.

export const PAGE_WIDTH_MM = 297;
export const PAGE_HEIGHT_MM = 210;
export const MARGIN_MM = 10;

/** "emploi-du-temps-{name}.pdf", every run of white space or of /\:*?"<>| in the name made one "-". */
export function timetableFileName(classFullName: string): string {
  const safe = classFullName.trim().replace(/[\s/\\:*?"<>|]+/g, '-');
  return `emploi-du-temps-${safe}.pdf`;
}

export interface ImagePlacement {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * The image scaled to fit the page inside its margins (its proportions kept), centred
 * across the page and set at the top margin.
 */
export function fitOnPage(imageWidth: number, imageHeight: number): ImagePlacement {
  const room = { width: PAGE_WIDTH_MM - 2 * MARGIN_MM, height: PAGE_HEIGHT_MM - 2 * MARGIN_MM };
  const ratio = Math.min(room.width / imageWidth, room.height / imageHeight);
  const width = imageWidth * ratio;
  const height = imageHeight * ratio;
  return { x: (PAGE_WIDTH_MM - width) / 2, y: MARGIN_MM, width, height };
}

// html2canvas reads only rgb() and hsl() colours; the style sheet's palette is written in
// oklch. In the copy it draws, every colour of another form is replaced by its rgba value.
const COLOUR_PROPERTIES = [
  'color',
  'background-color',
  'border-top-color',
  'border-right-color',
  'border-bottom-color',
  'border-left-color',
  'text-decoration-color',
  '-webkit-text-stroke-color',
  'outline-color',
] as const;
const DROPPED_IF_MODERN = ['box-shadow', 'text-shadow', 'background-image'] as const;
const MODERN_COLOUR = /\b(oklch|oklab|lab|lch|color|color-mix|hwb)\(/;

function colourReader(doc: Document): (value: string) => string {
  const canvas = doc.createElement('canvas');
  canvas.width = 1;
  canvas.height = 1;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const known = new Map<string, string>();
  return (value) => {
    if (!context) return 'rgba(0, 0, 0, 0)';
    let rgba = known.get(value);
    if (rgba === undefined) {
      context.clearRect(0, 0, 1, 1);
      context.fillStyle = value;
      context.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
      rgba = `rgba(${r}, ${g}, ${b}, ${Math.round((a / 255) * 1000) / 1000})`;
      known.set(value, rgba);
    }
    return rgba;
  };
}

/** Rewrites, on the printed copy, the colours html2canvas cannot read. */
export function makeColoursReadable(doc: Document, root: HTMLElement): void {
  const view = doc.defaultView;
  if (!view) return;
  const toRgba = colourReader(doc);
  // The page's own background is read too, from the root and the body.
  const elements = [doc.documentElement, doc.body, root, ...Array.from(root.querySelectorAll<HTMLElement>('*'))];
  for (const element of elements) {
    const style = view.getComputedStyle(element);
    for (const property of COLOUR_PROPERTIES) {
      const value = style.getPropertyValue(property);
      if (MODERN_COLOUR.test(value)) element.style.setProperty(property, toRgba(value));
    }
    for (const property of DROPPED_IF_MODERN) {
      if (MODERN_COLOUR.test(style.getPropertyValue(property))) element.style.setProperty(property, 'none');
    }
  }
}

/** Draws the element and saves the PDF under the class's file name. */
export async function downloadTimetablePdf(element: HTMLElement, classFullName: string): Promise<void> {
  const [{ default: html2canvas }, { jsPDF }] = await Promise.all([import('html2canvas'), import('jspdf')]);
  const canvas = await html2canvas(element, {
    scale: 2,
    backgroundColor: '#ffffff',
    useCORS: true,
    onclone: (doc, copy) => makeColoursReadable(doc, copy),
  });
  const pdf = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4' });
  const place = fitOnPage(canvas.width, canvas.height);
  pdf.addImage(canvas.toDataURL('image/png'), 'PNG', place.x, place.y, place.width, place.height);
  pdf.save(timetableFileName(classFullName));
}
