#!/usr/bin/perl
# Draws an icon from a text source and writes it as a Windows .ico with one 32-bit image per
# size (alpha and mask, no compression), the same bytes on every run.
#
#   tools/make-icon.pl SOURCE OUTPUT.ico
#
# The source, a line each (# starts a comment):
#   sizes N...                      the sizes in pixels, each image N by N
#   canvas N                        the drawing's coordinates run from 0 to N on both axes
#   [N...] SHAPE ...                a shape drawn only at those sizes (fine detail at small sizes)
#   circle CX CY R COLOUR
#   rect X0 Y0 X1 Y1 [RADIUS] COLOUR  rounded corners with RADIUS
#   polygon X Y X Y X Y... COLOUR
# COLOUR is #RRGGBB, #RRGGBBAA, or clear (erases what is below). Shapes are painted in order,
# each over the ones before; edges are smoothed by 8 by 8 samples per pixel.
#
# Perl, because perl-base is on every Debian system; the numbers are sums and products of small
# doubles rounded at the end, so every platform gets the same bytes.
use strict;
use warnings;

@ARGV == 2 or die "usage: tools/make-icon.pl SOURCE OUTPUT.ico\n";
my ($source, $output) = @ARGV;
my $SAMPLES = 8;

my (@sizes, $canvas, @shapes);
open(my $in, '<', $source) or die "make-icon: $source: $!\n";
while (my $line = <$in>) {
  $line =~ s/#(?![0-9A-Fa-f]{6})[^\n]*//;    # a comment, not a colour
  $line =~ s/^\s+|\s+$//g;
  next if $line eq '';
  my $only;
  $only = {map { $_ => 1 } split ' ', $1} if $line =~ s/^\[([\d ]+)\]\s*//;
  my ($word, @args) = split ' ', $line;
  if ($word eq 'sizes') { @sizes = @args; next }
  if ($word eq 'canvas') { $canvas = $args[0]; next }
  my $colour = pop @args;
  my $paint;
  if ($colour eq 'clear') {
    $paint = undef;
  } elsif ($colour =~ /^#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})?$/) {
    $paint = [hex $1, hex $2, hex $3, defined $4 ? hex $4 : 255];
  } else {
    die "make-icon: $source:$.: no colour at the end of '$line'\n";
  }
  my $inside;
  if ($word eq 'circle' && @args == 3) {
    my ($cx, $cy, $r) = @args;
    $inside = sub { my ($x, $y) = @_; ($x - $cx)**2 + ($y - $cy)**2 <= $r * $r };
  } elsif ($word eq 'rect' && (@args == 4 || @args == 5)) {
    my ($x0, $y0, $x1, $y1, $r) = (@args, 0);
    $inside = sub {
      my ($x, $y) = @_;
      return 0 if $x < $x0 || $x > $x1 || $y < $y0 || $y > $y1;
      # Outside a corner's quarter circle?
      my $dx = $x < $x0 + $r ? $x0 + $r - $x : $x > $x1 - $r ? $x - ($x1 - $r) : 0;
      my $dy = $y < $y0 + $r ? $y0 + $r - $y : $y > $y1 - $r ? $y - ($y1 - $r) : 0;
      return $dx * $dx + $dy * $dy <= $r * $r;
    };
  } elsif ($word eq 'polygon' && @args >= 6 && @args % 2 == 0) {
    my @p = @args;
    $inside = sub {
      my ($x, $y) = @_;
      my $in = 0;
      for (my $i = 0, my $j = @p - 2; $i < @p; $j = $i, $i += 2) {
        my ($xi, $yi, $xj, $yj) = @p[$i, $i + 1, $j, $j + 1];
        $in = !$in if ($yi > $y) != ($yj > $y) && $x < ($xj - $xi) * ($y - $yi) / ($yj - $yi) + $xi;
      }
      return $in;
    };
  } else {
    die "make-icon: $source:$.: cannot read '$line'\n";
  }
  push @shapes, {inside => $inside, paint => $paint, only => $only};
}
close $in;
@sizes && $canvas or die "make-icon: $source names no sizes or no canvas\n";

# One image: rows of [r, g, b, a] in 0..1, top row first.
sub draw {
  my ($size) = @_;
  my @pixels = map { [map { [0, 0, 0, 0] } 1 .. $size] } 1 .. $size;
  my $step = $canvas / $size;
  for my $shape (@shapes) {
    next if $shape->{only} && !$shape->{only}{$size};
    for my $py (0 .. $size - 1) {
      for my $px (0 .. $size - 1) {
        my $hits = 0;
        for my $sy (0 .. $SAMPLES - 1) {
          for my $sx (0 .. $SAMPLES - 1) {
            $hits++ if $shape->{inside}->(($px + ($sx + 0.5) / $SAMPLES) * $step, ($py + ($sy + 0.5) / $SAMPLES) * $step);
          }
        }
        next unless $hits;
        my $cover = $hits / ($SAMPLES * $SAMPLES);
        my $dst = $pixels[$py][$px];
        if (!$shape->{paint}) {
          $dst->[3] *= 1 - $cover;
          next;
        }
        my ($r, $g, $b, $a) = @{$shape->{paint}};
        my $src = $cover * $a / 255;
        my $out = $src + $dst->[3] * (1 - $src);
        for my $c (0 .. 2) {
          $dst->[$c] = ((($r, $g, $b)[$c] / 255) * $src + $dst->[$c] * $dst->[3] * (1 - $src)) / $out;
        }
        $dst->[3] = $out;
      }
    }
  }
  return \@pixels;
}

sub byte { my $v = int($_[0] * 255 + 0.5); $v < 0 ? 0 : $v > 255 ? 255 : $v }

# Each image as an .ico holds it: a BITMAPINFOHEADER of twice the height, the colours bottom row
# first (blue, green, red, alpha), then the 1-bit mask (set where transparent), rows padded to
# four bytes.
my @images;
for my $size (@sizes) {
  my $pixels = draw($size);
  my ($colours, $mask) = ('', '');
  my $mask_row = int(($size + 31) / 32) * 4;
  for my $y (reverse 0 .. $size - 1) {
    my @bits = (0) x ($mask_row * 8);
    for my $x (0 .. $size - 1) {
      my ($r, $g, $b, $a) = @{$pixels->[$y][$x]};
      my $alpha = byte($a);
      $colours .= $alpha ? pack('C4', byte($b), byte($g), byte($r), $alpha) : pack('C4', 0, 0, 0, 0);
      $bits[$x] = 1 unless $alpha;
    }
    $mask .= pack('B*', join '', @bits);
  }
  my $header = pack('V l< l< v v V V l< l< V V', 40, $size, 2 * $size, 1, 32, 0, length($colours) + length($mask), 0, 0, 0, 0);
  push @images, [$size, $header . $colours . $mask];
}

my $ico = pack('v v v', 0, 1, scalar @images);
my $offset = 6 + 16 * @images;
for my $image (@images) {
  my ($size, $data) = @$image;
  $ico .= pack('C C C C v v V V', $size % 256, $size % 256, 0, 0, 1, 32, length $data, $offset);
  $offset += length $data;
}
$ico .= $_->[1] for @images;
open(my $out, '>:raw', $output) or die "make-icon: $output: $!\n";
print $out $ico;
close $out or die "make-icon: $output: $!\n";
